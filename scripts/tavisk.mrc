; tavisk.mrc - ID3v1 tags of MP3 files from mIRC and AdiIRC, through tavisk.dll
; Put tavisk.dll (and tavisk64.dll for 64-bit AdiIRC) beside this script and load it with
; its full path: /load -rs "C:\path\to\tavisk.mrc". Needs mIRC 7.0 or later, or AdiIRC.
;
; /np [file]            tells the channel or query what is playing
; /mp3tag [file]        shows a file's tag as one line
; /mp3retag file|title|artist|year|track|genre|comment    writes a whole tag
; /mp3folder folder|field|value    sets one field on every MP3 of a folder
; Each has a tav-prefixed twin (/tavnp, /tavtag, /tavretag, /tavfolder) for scripts whose
; own /np clashes. Values from tags and arguments are assigned with set -ln, which never
; does arithmetic on them ("4 + 20" stays "4 + 20") and takes commas as they are.

; the DLL of this client's width: 64-bit AdiIRC loads only tavisk64.dll ($bits is
; AdiIRC's; mIRC, always 32-bit, has no $bits)
alias -l tavname {
  if ($bits == 64) return tavisk64.dll
  return tavisk.dll
}

; the DLL beside this script, else in the client's settings folder, else $null
alias -l tavdll {
  if ($isfile($scriptdir $+ $tavname)) return $scriptdir $+ $tavname
  if ($isfile($mircdir $+ $tavname)) return $mircdir $+ $tavname
}

; $tavready - $true if the DLL is there; else says where it was looked for
alias -l tavready {
  if ($tavdll != $null) return $true
  echo -a * tavisk: $tavname is neither in $scriptdir nor in $mircdir - put it beside $nopath($script)
  return $false
}

on *:LOAD: {
  if ($tavready) echo -a * tavisk: loaded $tavisk(About,.)
}

; $tavisk(procedure,data) - one call to the DLL; /tavisk procedure data does the same
alias tavisk {
  if (!$tavready) return
  if ($isid) return $dll($tavdll,$1,$2)
  dll $qt($tavdll) $1 $2-
}

; $tavfield(reply,N) - field N of an mp3read reply, without the blanks other taggers pad
; with, and nothing for an empty field (which tavisk sends as NULL)
alias -l tavfield {
  set -ln %v $gettok($gettok($1,$2,1),1-,32)
  if (%v === NULL) return
  return %v
}

; $tavpath(text,command) - a full path from what the user typed or pasted, without the
; quotes Explorer's "Copy as path" adds; $null after saying what is wrong with it
alias -l tavpath {
  set -ln %f $noqt($1)
  if (($mid(%f,2,2) != :\) && ($left(%f,2) != \\)) {
    echo -a * $2 $+ : give the full path, such as C:\music\song.mp3 (a relative one is taken from the client's own folder)
    return
  }
  if (!$isfile(%f)) {
    echo -a * $2 $+ : no such file: %f
    return
  }
  return %f
}

; $tavchoose(command) - the song the client's player plays, else one the user picks
alias -l tavchoose {
  if ($insong) return $insong.fname
  return $sfile($mircdir,$1 $+ : choose an MP3 file,Choose)
}

; $tavread(file) - the file's tag as seven fields joined by $chr(1): tavisk's ID3v1 tag,
; else the ID3v2 frames the client's own $sound reads, else $null
alias -l tavread {
  set -ln %tag $tavisk(mp3read,$1)
  ; a tag always has six $chr(1); E:NO_TAG has none (a title may itself begin with E:)
  if ($chr(1) isin %tag) return %tag
  set -ln %title $sound($1,TIT2).tag
  set -ln %artist $sound($1,TPE1).tag
  if ((%title == $null) && (%artist == $null)) return
  return $+(%title,$chr(1),%artist,$chr(1),$sound($1,TALB).tag,$chr(1),NULL,$chr(1),NULL,$chr(1),NULL,$chr(1),NULL)
}

; /tavtag [file] - shows the tag of a file as one readable line
alias tavtag {
  if ($1 != $null) set -ln %f $1-
  else set -ln %f $tavchoose(mp3tag)
  if (%f == $null) return
  set -ln %f $tavpath(%f,mp3tag)
  if (%f == $null) return
  set -ln %tag $tavread(%f)
  if (%tag == $null) {
    echo -a * mp3tag: $nopath(%f) has no tag that tavisk or the client can read
    return
  }
  set -ln %line $tavfield(%tag,2) - $tavfield(%tag,1)
  if ($tavfield(%tag,3) != $null) set -ln %line %line - $tavfield(%tag,3)
  if ($tavfield(%tag,6) != $null) set -ln %line %line ( $+ $tavfield(%tag,6) $+ )
  if ($tavfield(%tag,5) != $null) set -ln %line %line track $tavfield(%tag,5)
  if ($tavfield(%tag,4) != $null) set -ln %line %line $+ $chr(44) $tavfield(%tag,4)
  if ($tavfield(%tag,7) != $null) set -ln %line %line $+ : $tavfield(%tag,7)
  echo -a * $nopath(%f) $+ : %line
}
alias mp3tag tavtag $1-

; $tavsetone(key,value,command) - one mp3set field; $false after saying why it did not take
alias -l tavsetone {
  set -ln %kept $tavisk(mp3set,$1 $2)
  if ($1 != genre) return $true
  ; a genre by number is taken as it is; by name, the reply is the name stored, so any
  ; other reply means tavisk knows no genre of that name (== ignores case)
  if ($2 isnum) return $true
  if (%kept == $2) return $true
  if ($2 == Blues) echo -a * $3 $+ : Blues is code 0, which tavisk takes for "no genre" and cannot write
  else echo -a * $3 $+ : no genre is called $2 (see GENRES.txt)
  return $false
}

; /tavretag file|title|artist|year|track|genre|comment - writes a whole tag; fields are
; separated by |, so the path may hold spaces and commas
alias tavretag {
  if ($numtok($1-,124) != 7) {
    echo -a * usage: /mp3retag file|title|artist|year|track|genre name or code|comment
    return
  }
  set -ln %f $tavpath($gettok($1-,1,124),mp3retag)
  if (%f == $null) return
  if ($right(%f,4) != .mp3) && (!$input($nopath(%f) is not named .mp3. Write an ID3v1 tag at its end all the same?,yw,mp3retag)) return
  set -ln %i 2
  while (%i <= 7) {
    if (!$tavsetone($gettok(title artist year track genre comment,$calc(%i - 1),32),$gettok($1-,%i,124),mp3retag)) return
    inc %i
  }
  set -ln %done $tavisk(mp3set,set %f)
  if (%done == S:DONE) echo -a * mp3retag: tagged $nopath(%f)
  else echo -a * mp3retag: $nopath(%f) could not be written: it is read-only, or another program holds it
}
alias mp3retag tavretag $1-

; /tavfolder folder|field|value - sets field (title, artist, year, track, genre or comment)
; to value on every MP3 of folder that has a tag, keeping each file's other fields. A
; script loop holds the client until it ends: each file costs eight short calls.
alias tavfolder {
  if ($numtok($1-,124) != 3) || (!$istok(title artist year track genre comment,$gettok($1-,2,124),32)) {
    echo -a * usage: /mp3folder folder|title, artist, year, track, genre or comment|value
    return
  }
  set -ln %dir $noqt($gettok($1-,1,124))
  if (!$isdir(%dir)) {
    echo -a * mp3folder: no such folder: %dir
    return
  }
  ; $findfile runs the step on each file of the folder itself (depth 1) in one search;
  ; the step sees only global variables, which are gone again at the end
  set -n %tavisk.field $gettok($1-,2,124)
  set -n %tavisk.value $gettok($1-,3,124)
  set -n %tavisk.seen 0
  set -n %tavisk.written 0
  set -n %tavisk.skipped 0
  set -n %tavisk.failed 0
  ; $eval(...,0): the step's $1- is the file found, not this alias's arguments
  noop $findfile(%dir,*.mp3,0,1,$eval(tavfolderstep $1-,0))
  echo -a * mp3folder: %tavisk.written written, %tavisk.skipped skipped (no ID3v1 tag, or an empty field), %tavisk.failed failed, of %tavisk.seen
  unset %tavisk.*
}
alias mp3folder tavfolder $1-

alias -l tavfolderstep {
  inc %tavisk.seen
  set -ln %r $tavretagone($1-,%tavisk.field,%tavisk.value)
  if (%r == done) inc %tavisk.written
  elseif (%r == skip) inc %tavisk.skipped
  else inc %tavisk.failed
  if ($calc(%tavisk.seen % 100) == 0) echo -a * mp3folder: %tavisk.seen files so far
}

; $tavretagone(file,field,value) - done, skip or fail: file keeps its own tag but field
alias -l tavretagone {
  set -ln %tag $tavisk(mp3read,$1)
  if ($chr(1) !isin %tag) return skip
  set -ln %k 1
  ; the read reply's order is title artist album genre track year comment
  while (%k <= 7) {
    if (%k != 3) {
      set -ln %key $gettok(title artist . genre track year comment,%k,32)
      set -ln %v $gettok(%tag,%k,1)
      if (%key == $2) set -ln %v $3
      elseif (%v === NULL) return skip
      if (!$tavsetone(%key,%v,mp3folder)) return fail
    }
    inc %k
  }
  if ($tavisk(mp3set,set $1) == S:DONE) return done
  return fail
}

; /tavnp [file] - tells the channel or query you are in what is playing
alias tavnp {
  ; describe in the status window or a custom window would go to a nick that is not there
  if ($active !ischan) && (!$query($active)) {
    echo -a * np: only in a channel or a query
    return
  }
  if ($1 != $null) set -ln %f $1-
  else set -ln %f $tavchoose(np)
  if (%f == $null) return
  set -ln %f $tavpath(%f,np)
  if (%f == $null) return
  set -ln %tag $tavread(%f)
  set -ln %artist $tavfield(%tag,2)
  set -ln %title $tavfield(%tag,1)
  set -ln %album $tavfield(%tag,3)
  if (%artist == $null) set -ln %artist an unknown artist
  if (%title == $null) set -ln %title $nopath(%f)
  set -ln %line is listening to %artist - %title
  if (%album != $null) set -ln %line %line (from %album $+ )
  describe $active %line
}
alias np tavnp $1-

menu channel,query {
  tavisk
  .Now playing:tavnp
  .Show tag:tavtag
  .Retag...:tavretag $$?="file|title|artist|year|track|genre|comment"
}
