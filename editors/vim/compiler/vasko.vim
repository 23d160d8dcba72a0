" Vim compiler file
" Compiler: vasko, the 68000 cross assembler
"
" :make assembles the current file and fills the quickfix list from vasko's
" console: each error display is the line number and the echoed line, a caret
" under the column at fault (no caret for column 0) and the message.
"
" vasko takes no arguments: it reads the file name from standard input, in the
" working folder, at most 15 characters. So the file's folder becomes the
" working folder and its name is piped in; each error's key wait then meets
" the end of the input and goes on by itself. The program is 'vasko' on the
" PATH, or g:vasko_program (b:vasko_program for one buffer).

if exists('current_compiler')
  finish
endif
let current_compiler = 'vasko'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

let s:program = get(b:, 'vasko_program', get(g:, 'vasko_program', 'vasko'))
" % and # are expanded by :make, so printf's own % is escaped.
let s:makeprg = 'cd %:p:h:S && printf ''\%s\n'' %:t:S \| '
      \ .. shellescape(s:program)
execute 'CompilerSet makeprg=' .. escape(s:makeprg, ' \|"')

" The line number is right-aligned in six places and followed by three
" blanks; the caret line repeats those nine places in blanks, then one blank
" per character of the line up to the column (a tab counts as one).
CompilerSet errorformat=
      \%E%\\s%#%l\ \ \ %.%#,
      \%C\ \ \ \ \ \ \ \ \ %p^,
      \%Z\ \ \ \ \ \ \ \ \ %m,
      \%Z%m,
      \%+GPASS\ 2,
      \%+G--->\ \ %\\s%#%\\d%\\+\ ASSEMBLY\ ERROR(S).,
      \%+GCan't\ %.%#'OPCODE.DAT'%.%#,
      \%+GNo\ Source\ File\ :\ %.%#,
      \%+GCannot\ create\ disk\ files!,
      \%+G%.%#\ File\ would\ overwrite\ %.%#,
      \%+GUnable\ to\ 'Reset'\ Source\ file\ for\ 2nd\ pass.,
      \%+GError\ Closing\ files\ ...,
      \%+GToo\ many\ errors!,
      \%+GAssembly\ Terminated%.%#,
      \%-G%.%#

" What the errorformat cannot do on its own, done once :make has read the
" console:
" - Both passes show errors. Pass 2 shows every error again that pass 1
"   showed, or the same fault under a better message (a forward reference in
"   ORG, EQU or DS), and the summary counts pass 2's: those are kept, and
"   pass 1's only when the run stopped before pass 2 ended.
" - The display names no file: the errors belong to the buffer :make ran
"   from (vasko itself has upper-cased the name).
" - %p counts screen columns, but vasko's caret counts bytes of the line, a
"   tab as one: the count is kept as a byte column.
" - The message starts on a line of its own, after the line number.
" Every error has a line number; the lines without one are the pass and
" summary marks, dropped, and the messages that stop the run, kept as text.
function! s:TidyList(location) abort
  let items = a:location ? getloclist(0) : getqflist()
  let errors = []
  let stops = []
  let pass_two = -1
  let counted = -1
  for item in items
    if item.lnum > 0
      call add(errors, item)
    elseif item.text ==# 'PASS 2'
      let pass_two = len(errors)
    elseif item.text =~# '^--->  .*ASSEMBLY ERROR(S)\.$'
      let counted = str2nr(matchstr(item.text, '\d\+'))
    else
      call add(stops, {'text': item.text, 'valid': 0})
    endif
  endfor
  if counted >= 0
    let errors = errors[max([len(errors) - counted, 0]) :]
  elseif pass_two >= 0
    let errors = errors[pass_two :]
  endif
  let buffer = bufnr('%')
  for item in errors
    let item.bufnr = buffer
    let item.vcol = 0
    let item.text = substitute(item.text, '^\n\+', '', '')
  endfor
  if a:location
    call setloclist(0, [], 'r', {'items': errors + stops})
  else
    call setqflist([], 'r', {'items': errors + stops})
  endif
endfunction

function! s:AfterMake(location) abort
  if get(b:, 'current_compiler', get(g:, 'current_compiler', '')) ==# 'vasko'
    call s:TidyList(a:location)
  endif
endfunction

augroup vasko_compiler
  autocmd!
  autocmd QuickFixCmdPost make call s:AfterMake(0)
  autocmd QuickFixCmdPost lmake call s:AfterMake(1)
augroup END

let &cpo = s:cpo_save
unlet s:cpo_save
