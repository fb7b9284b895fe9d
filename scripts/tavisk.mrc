; tavisk.mrc - ID3v1 tags of MP3 files from mIRC, through tavisk.dll beside this script
; Load with /load -rs tavisk.mrc. Every call goes through $dll, one at a time.

; $tavisk(procedure,data) - one call to tavisk.dll; /tavisk procedure data does the same
alias tavisk {
  if ($isid) return $dll($scriptdir $+ tavisk.dll,$1,$2)
  dll $qt($scriptdir $+ tavisk.dll) $1 $2-
}

; /mp3tag <file> - shows the tag of a file as one readable line
alias mp3tag {
  var %tag = $tavisk(mp3read,$1-)
  if ($chr(1) !isin %tag) {
    echo -a * mp3tag: $1- has no ID3v1 tag
    return
  }
  echo -a * $nopath($1-) $+ : $gettok(%tag,2,1) - $gettok(%tag,1,1) $&
    ( $+ $gettok(%tag,3,1) $+ , $gettok(%tag,6,1) $+ ) track $gettok(%tag,5,1) $&
    $+ , $gettok(%tag,4,1) $+ : $gettok(%tag,7,1)
}

; /mp3retag <file>|<title>|<artist>|<year>|<track>|<genre code>|<comment>
; writes a whole tag; fields are separated by |, so the path may hold spaces
alias mp3retag {
  if ($numtok($1-,124) != 7) {
    echo -a * usage: /mp3retag file|title|artist|year|track|genre code|comment
    return
  }
  var %file = $gettok($1-,1,124), %i = 2
  while (%i <= 7) {
    var %key = $gettok(title artist year track genre comment,$calc(%i - 1),32)
    var %kept = $tavisk(mp3set,%key $gettok($1-,%i,124))
    if (E:* iswm %kept) {
      echo -a * mp3retag: %key not kept ( $+ %kept $+ )
      return
    }
    inc %i
  }
  var %done = $tavisk(mp3set,set %file)
  if (%done == S:DONE) echo -a * mp3retag: tagged $nopath(%file)
  else echo -a * mp3retag: $nopath(%file) not tagged ( $+ %done $+ )
}

; /np <file> - tells the active window what is playing, from the file's tag
alias np {
  var %tag = $tavisk(mp3read,$1-)
  if ($chr(1) !isin %tag) {
    echo -a * np: $1- has no ID3v1 tag
    return
  }
  var %artist = $gettok(%tag,2,1), %title = $gettok(%tag,1,1), %album = $gettok(%tag,3,1)
  var %line = is listening to %artist - %title
  if (%album != NULL) var %line = %line (from %album $+ )
  describe $active %line
}
