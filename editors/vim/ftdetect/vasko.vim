" vasko sources: *.ASM, the assembler's default extension, and *.asm. A file
" that names another assembler in its first five lines (asmsyntax=NAME, see
" :help ft-asm-syntax) keeps it, and so do all when g:asmsyntax names one.
autocmd BufNewFile,BufRead *.asm,*.ASM call s:VaskoDetect()

function! s:VaskoDetect() abort
  let head = ' ' .. join(getline(1, 5), ' ') .. ' '
  let named = matchstr(head, '\sasmsyntax=\zs[a-zA-Z0-9]\+\ze\s')
  if named ==# ''
    let named = get(g:, 'asmsyntax', 'vasko')
  endif
  if &filetype !=# named
    " Vim's own asm filetype plugin, run for *.asm before this, leaves its
    " mark without a way to undo it, and the mark would stop vasko's.
    unlet! b:did_ftplugin
    execute 'setlocal filetype=' .. named
  endif
endfunction

" vasko's S-record file shares the extension .S with assembly sources; its
" first record is the S0 header.
autocmd BufNewFile,BufRead *.S
      \ if getline(1) =~# '^S0[0-9A-F]' | setlocal filetype=srec | endif
