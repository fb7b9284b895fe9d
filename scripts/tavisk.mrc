; tavisk.mrc - ID3v1 tags of MP3 files from mIRC, through tavisk.dll
; Put tavisk.dll beside this script (or in mIRC's folder) and load the script with its full
; path: /load -rs "C:\path\to\tavisk.mrc". Every call goes through $dll, one at a time.

; the DLL beside this script, else the one in mIRC's own folder
alias -l tavdll {
  if ($isfile($scriptdir $+ tavisk.dll)) return $scriptdir $+ tavisk.dll
  return $mircdir $+ tavisk.dll
}

; $tavisk(procedure,data) - one call to tavisk.dll; /tavisk procedure data does the same
alias tavisk {
  if ($isid) return $dll($tavdll,$1,$2)
  dll $qt($tavdll) $1 $2-
}

; $tavfield(reply,N) - field N of an mp3read reply, without the blanks other taggers pad
; with, and nothing for an empty field (which tavisk sends as NULL)
alias -l tavfield {
  var %v = $regsubex($gettok($1,$2,1),/^\s+|\s+$/g,)
  if (%v === NULL) return
  return %v
}

; $tavread(file) - the tag of file, or $null after telling why there is none
alias -l tavread {
  var %tag = $tavisk(mp3read,$1)
  ; a tag always has six $chr(1); E:NO_TAG has none (a title may itself begin with E:)
  if ($chr(1) isin %tag) return %tag
  if (!$isfile($1)) echo -a * $2 $+ : no such file: $1
  else echo -a * $2 $+ : $nopath($1) has no ID3v1 tag, or cannot be opened
}

; /mp3tag <file> - shows the tag of a file as one readable line
alias mp3tag {
  if ($1 == $null) {
    echo -a * usage: /mp3tag <file>
    return
  }
  var %tag = $tavread($1-,mp3tag)
  if (%tag == $null) return
  var %line = $tavfield(%tag,2) - $tavfield(%tag,1)
  if ($tavfield(%tag,3) != $null) var %line = %line - $tavfield(%tag,3)
  if ($tavfield(%tag,6) != $null) var %line = %line ( $+ $tavfield(%tag,6) $+ )
  if ($tavfield(%tag,5) != $null) var %line = %line track $tavfield(%tag,5)
  var %line = %line $+ , $tavfield(%tag,4)
  if ($tavfield(%tag,7) != $null) var %line = %line $+ : $tavfield(%tag,7)
  echo -a * $nopath($1-) $+ : %line
}

; /mp3retag <file>|<title>|<artist>|<year>|<track>|<genre name or code>|<comment>
; writes a whole tag; fields are separated by |, so the path may hold spaces
alias mp3retag {
  if ($numtok($1-,124) != 7) {
    echo -a * usage: /mp3retag file|title|artist|year|track|genre name or code|comment
    return
  }
  var %file = $gettok($1-,1,124), %i = 2
  while (%i <= 7) {
    var %key = $gettok(title artist year track genre comment,$calc(%i - 1),32)
    var %value = $gettok($1-,%i,124)
    ; every field has a value here, so each reply is what tavisk kept, never an error
    var %kept = $tavisk(mp3set,%key %value)
    ; a genre tavisk does not know stores 0, which it names Blues
    if (%key == genre) && (%kept == Blues) && (%value != Blues) && (%value != 0) {
      echo -a * mp3retag: no genre is called %value
      return
    }
    inc %i
  }
  var %done = $tavisk(mp3set,set %file)
  if (%done == S:DONE) echo -a * mp3retag: tagged $nopath(%file)
  elseif (!$isfile(%file)) echo -a * mp3retag: no such file: %file
  else echo -a * mp3retag: $nopath(%file) not tagged ( $+ %done $+ )
}

; /np <file> - tells the channel or query you are in what is playing, from the file's tag
alias np {
  if ($1 == $null) {
    echo -a * usage: /np <file>
    return
  }
  ; describe in the status window or a custom window would go to a nick that is not there
  if ($active !ischan) && (!$query($active)) {
    echo -a * np: only in a channel or a query
    return
  }
  var %tag = $tavread($1-,np)
  if (%tag == $null) return
  var %artist = $tavfield(%tag,2)
  var %title = $tavfield(%tag,1)
  var %album = $tavfield(%tag,3)
  if (%artist == $null) var %artist = an unknown artist
  if (%title == $null) var %title = $nopath($1-)
  var %line = is listening to %artist - %title
  if (%album != $null) var %line = %line (from %album $+ )
  describe $active %line
}
