/* A static Linux m68k executable from the flat image of an S-record file:
   the image at its own address (vasko-run sets .image to the lowest address
   of the S-records), then 64 KiB of zeroed memory for the space that DS
   reserves past the last byte of object code.  Execution starts at the
   first byte of the image.  One segment, readable, writable and
   executable, since the programs keep their variables beside their code. */
ENTRY(_start)
PHDRS
{
  image PT_LOAD FLAGS(7);
}
SECTIONS
{
  .image : { _start = .; *(.data) } :image
  .room (NOLOAD) : { . = . + 0x10000; } :image
  /DISCARD/ : { *(*) }
}
