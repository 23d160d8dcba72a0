" Vim filetype plugin for vasko's 68000 assembly: :make assembles the file
" (compiler/vasko.vim), and comments start with ; (or * in column 1).

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

compiler vasko
setlocal comments=:;,:* commentstring=;\ %s
let b:undo_ftplugin = 'setlocal comments< commentstring< makeprg< errorformat<'
      \ .. ' | unlet! b:current_compiler'
