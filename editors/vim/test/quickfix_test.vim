" Run by quickfix_test.sh in the folder of the sources, vasko on the PATH:
" writes what :make, :lmake and the syntax file give to g:result_file, one
" fact a line, for the script to compare.
filetype plugin on
syntax on
" vasko's columns count bytes, a tab as one; jumps must not depend on the
" tab width.
set tabstop=3
let s:out = []

edit Faults.asm
call add(s:out, 'filetype ' .. &filetype .. ', compiler '
      \ .. get(b:, 'current_compiler', 'none'))
let s:source = bufnr('%')
silent make!
let s:list = getqflist()
for s:i in range(len(s:list))
  let s:e = s:list[s:i]
  let s:where = s:e.bufnr == s:source ? 'this file'
        \ : s:e.bufnr == 0 ? 'no file' : bufname(s:e.bufnr)
  let s:line = printf('%s %d:%d %s', s:where, s:e.lnum, s:e.col, s:e.text)
  if s:e.valid
    " The jump lands on the text at fault.
    execute 'silent cc' (s:i + 1)
    let s:line ..= printf(' -> %d:%d "%s"', line('.'), col('.'),
          \ matchstr(getline('.'), '\S*', col('.') - 1))
  endif
  call add(s:out, s:line)
endfor

" The S-record file the run wrote opens as one.
edit FAULTS.S
call add(s:out, 'FAULTS.S: filetype ' .. &filetype)

buffer Faults.asm
silent lmake!
let s:same = map(getloclist(0), '[v:val.bufnr, v:val.lnum, v:val.col, v:val.text]')
      \ ==# map(copy(s:list), '[v:val.bufnr, v:val.lnum, v:val.col, v:val.text]')
call add(s:out, ':lmake ' .. (s:same ? 'gives the same list' : 'differs'))

" More than the 15 characters of the name vasko keeps: the stop message is
" the list's only entry.
edit Longer_name_than.asm
silent make!
for s:e in getqflist()
  call add(s:out, printf('%s %d:%d %s', s:e.valid ? 'valid' : 'text', s:e.lnum,
        \ s:e.col, s:e.text))
endfor

" Runs that stop: in pass 1 at the 501st label, and in pass 2 at the 501st
" error (an undefined symbol, which pass 1 does not evaluate). The number of
" errors listed, then the last two entries.
for s:name in ['Full.asm', 'Many.asm']
  execute 'edit' s:name
  silent make!
  let s:list = getqflist()
  let s:errors = len(filter(copy(s:list), 'v:val.valid'))
  call add(s:out, printf('%s: %d errors', s:name, s:errors))
  for s:e in s:list[-2 :]
    call add(s:out, printf('%s %d:%d %s', s:e.valid ? 'valid' : 'text',
          \ s:e.lnum, s:e.col, s:e.text))
  endfor
endfor

" The syntax group at the first place of each text on its line of Syntax.asm.
edit Syntax.asm
for [s:l, s:text] in [[1, '*'], [2, 'LOOP:'], [2, 'MOVE'], [2, '.W'],
      \ [2, '#'], [2, '$1F'], [2, '-'], [2, 'SP'], [2, 'trailing'],
      \ [3, 'ADDQ'], [3, '.L'], [3, '%0110'], [3, 'D0'], [3, '; note'],
      \ [4, 'move'], [4, "'A'"], [4, '10'], [4, 'a0'], [4, 'd1'], [4, '.w'],
      \ [5, 'DC'], [5, '.B'], [5, "'A B'"], [5, "B'"], [6, 'FOO'], [6, 'D0'],
      \ [7, 'MOVE'], [7, '.Q'], [8, 'TAB'], [8, '*'], [8, '2'], [8, 'PC'],
      \ [8, 'A1'], [9, ';'], [10, 'RTS'], [10, ';'], [11, 'NOP;x'],
      \ [11, ';x'], [12, 'END']]
  let s:c = stridx(getline(s:l), s:text) + 1
  call add(s:out, printf('%d:%d %s %s', s:l, s:c, s:text,
        \ synIDattr(synID(s:l, s:c, 1), 'name')))
endfor

call writefile(s:out, g:result_file)
qall!
