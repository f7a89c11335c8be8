" Walks the quickfix list that vim -q loaded as a user does, from the first entry on with
" :cnext, and writes where each jump lands: file, line, source text | the tree line after its
" prefix.
let s:out = []
let s:qf = getqflist()
silent cfirst
while 1
  let s:entry = s:qf[getqflist({'idx': 0}).idx - 1]
  call add(s:out, printf('%s:%d: %s | %s', fnamemodify(expand('%:p'), ':.'), line('.'),
        \ trim(getline('.')), trim(s:entry.text)))
  try
    silent cnext
  catch /^Vim\%((\a\+)\)\=:E553/
    break
  endtry
endwhile
call writefile(s:out, 'jumps.out')
qall!
