; tavisk.mrc - the tags of MP3 files from mIRC and AdiIRC, through tavisk.dll
; Put tavisk.dll (and tavisk64.dll for 64-bit AdiIRC) beside this script and load it with
; its full path: /load -rs "C:\path\to\tavisk.mrc". Needs mIRC 7.0 or later, or AdiIRC.
;
; /np [file]            tells the channel or query what is playing, with its length and bitrate
; /mp3tag [file]        shows a file's tag as one line, with its length and bitrate
; /mp3cover [file]      shows a file's front cover in a picture window, beside its tag
; /mp3retag file|title|artist|year|track|genre|comment    writes a whole tag
;                       (the ID3v2 tag players show too, where the file has one); a genre
;                       not in the table goes into the ID3v2 tag as it is
; /mp3field file|field|value       sets one field of one file, keeping the others
; /mp3folder folder|field|value    sets one field on every MP3 of a folder
; Each has a tav-prefixed twin (/tavnp, /tavtag, /tavcover, /tavretag, /tavsetfield, /tavfolder) for scripts whose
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

; the DLL goes with the script, its kept fields with it
on *:UNLOAD: {
  if ($timer(tavisk.folder) != $null) tavfolderend stopped
  if ($tavdll != $null) dll -u $qt($tavdll)
}

; $tavisk(procedure,data) - one call to the DLL; /tavisk procedure data does the same
alias tavisk {
  ; each alias says once where the DLL was looked for ($tavready); a call says nothing
  if ($tavdll == $null) return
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
  ; tavisk reads / as \ in a full path
  if (!$istok(:\ :/,$mid(%f,2,2),32)) && (!$istok(\\ //,$left(%f,2),32)) {
    echo -a * $2 $+ : give the full path, such as C:\music\song.mp3 (a relative one is taken from the client's own folder)
    return
  }
  if (!$isfile(%f)) {
    echo -a * $2 $+ : no such file: %f
    return
  }
  return %f
}

; $tavchoose(command) - the song the client's player plays, else one the user picks, from
; the folder of the client's own sound requests
alias -l tavchoose {
  if ($insong) return $insong.fname
  return $sfile($sound(mp3) $+ *.mp3,$1 $+ : choose an MP3 file,Choose)
}

; $tavwhy - why tavisk's last call failed, in a short sentence
; $tavwhy - why the last call failed, in words for people: why's reply after its code word;
; $tavwhycode - the code word alone (held, missing, v2refused, ...), for the script to act on
alias -l tavwhy {
  set -ln %w $tavisk(mp3set,why)
  return $mid(%w,$calc($pos(%w,:,1) + 2))
}
alias -l tavwhycode return $gettok($tavisk(mp3set,why),1,58)

; $tavread(file) - what players show of the file, as eight fields joined by $chr(1): title,
; artist, album, genre, track, year, comment (each from the ID3v2 tag, else the ID3v1 tag,
; else NULL), and the tags found; $null when the file has neither tag
alias -l tavread {
  set -ln %tag $tavisk(mp3tags,$1)
  ; a reply with tags always has seven $chr(1); E:NO_TAG has none
  if ($chr(1) isin %tag) return %tag
}

; $tavaudio(file) - the audio's length as m:ss (h:mm:ss from an hour on) and its bitrate,
; as "9:22, 320 kbps"; $null where the file holds no MPEG audio. The length is what a
; gapless player plays, which can differ from $sound's by the encoder's few milliseconds
alias -l tavaudio {
  set -ln %a $tavisk(mp3info,$1)
  if ($chr(1) !isin %a) return
  set -ln %s $int($calc($gettok(%a,1,1) / 1000))
  set -ln %m $int($calc(%s / 60))
  set -ln %length $int($calc(%m % 60)) $+ : $+ $right(0 $+ $calc(%s % 60),2)
  if (%m >= 60) set -ln %length $int($calc(%m / 60)) $+ : $+ $right(0 $+ %length,5)
  return %length $+ $chr(44) $gettok(%a,2,1) kbps
}

; /tavtag [file] - shows the tag of a file as one readable line
alias tavtag {
  if (!$tavready) return
  if ($1 != $null) set -ln %f $1-
  else set -ln %f $tavchoose(mp3tag)
  if (%f == $null) return
  set -ln %f $tavpath(%f,mp3tag)
  if (%f == $null) return
  set -ln %tag $tavread(%f)
  if (%tag == $null) {
    if ($tavwhycode == notag) echo -a * mp3tag: $nopath(%f) has no tag
    else echo -a * mp3tag: $nopath(%f) cannot be read: $tavwhy
    return
  }
  ; artist - title - album, each where the tag has it
  set -ln %line $tavfield(%tag,2)
  if ($tavfield(%tag,1) != $null) && (%line != $null) set -ln %line %line - $tavfield(%tag,1)
  elseif ($tavfield(%tag,1) != $null) set -ln %line $tavfield(%tag,1)
  if ($tavfield(%tag,3) != $null) && (%line != $null) set -ln %line %line - $tavfield(%tag,3)
  elseif ($tavfield(%tag,3) != $null) set -ln %line $tavfield(%tag,3)
  if ($tavfield(%tag,6) != $null) set -ln %line %line ( $+ $tavfield(%tag,6) $+ )
  if ($tavfield(%tag,5) != $null) set -ln %line %line track $tavfield(%tag,5)
  ; Unknown is what a tag without a genre shows
  if ($tavfield(%tag,4) != $null) && ($tavfield(%tag,4) != Unknown) set -ln %line %line $+ $chr(44) $tavfield(%tag,4)
  if ($tavfield(%tag,7) != $null) set -ln %line %line $+ : $tavfield(%tag,7)
  set -ln %audio $tavaudio(%f)
  if (%audio != $null) set -ln %line %line $+([,%audio,])
  ; $+() joins the brackets as text: [ ] alone in a line is the client's evaluation bracket
  echo -a * $nopath(%f) $+ : %line $+([,$gettok(%tag,8,1),])
}
alias mp3tag tavtag $1-

; $tavvalue(key,value,command) - $true where value is one a field takes: some text, and for
; the track a number from 1 to 255 (3/12 is 3), or NULL for none; else $false, saying why.
; Checked here, once, so that nothing is sent that mp3edit would refuse
alias -l tavvalue {
  if ($2 == $null) {
    echo -a * $3 $+ : no value for the $1
    return $false
  }
  if ($1 == track) && ($2 != NULL) && ($gettok($2,1,47) !isnum 1-255) {
    echo -a * $3 $+ : $2 is no track number (1 to 255, or NULL for none)
    return $false
  }
  return $true
}

; /tavapply command edit - writes one edit with mp3edit: edit is the file, then each field
; line ("title Blue in Green"), $chr(1) between them. The edit is whole in the one call, so
; nothing another alias, a timer or a dialog does at the same time can mix into it. Says
; how it went; where the file's ID3v2 tag refuses the save, offers the ID3v1 block alone,
; with the same edit. Returns S:DONE or the failure's code word
alias -l tavapply {
  set -ln %cmd $1
  set -ln %edit $2-
  set -ln %f $gettok(%edit,1,1)
  set -ln %r $tavisk(mp3edit,%edit $+ $chr(1) $+ save)
  if (%r == S:DONE) {
    echo -a * %cmd $+ : $nopath(%f) written
    return S:DONE
  }
  ; the reason comes with the reply: the code word, then the sentence
  set -ln %why $gettok(%r,2-,1)
  echo -a * %cmd $+ : $nopath(%f) was not written: $mid(%why,$calc($pos(%why,:,1) + 2))
  if ($gettok(%why,1,58) != v2refused) return $gettok(%why,1,58)
  if (!$input($nopath(%f) has an ID3v2 tag that tavisk cannot rewrite. Write the ID3v1 tag at its end alone? Players show the ID3v2 tag and will not show it.,yw,%cmd)) return v2refused
  set -ln %r $tavisk(mp3edit,%edit $+ $chr(1) $+ set)
  if (%r == S:DONE) echo -a * %cmd $+ : the ID3v1 tag of $nopath(%f) written
  else echo -a * %cmd $+ : $nopath(%f) was not written: $gettok(%r,2-,1)
  return $gettok($gettok(%r,2,1),1,58)
}

; $tavother(file) - the codec of a file of a kind whose tags tavisk shows but does not write
; (FLAC, Ogg, MP4, WMA, WAV, AIFF), from its bytes; $null for an MP3 or a file of no audio
alias -l tavother {
  set -ln %codec $gettok($tavisk(mp3info,$1),6,1)
  if ($istok(FLAC Vorbis Opus AAC ALAC WMA PCM,%codec,32)) return %codec
}

; $tavwritable(file,alias) - $true where tavisk writes the file's tags; else says why, first
alias -l tavwritable {
  set -ln %codec $tavother($1)
  if (%codec == $null) return $true
  echo -a * $2 $+ : $nopath($1) holds %codec audio: tavisk shows its tags (/np, mp3tags) but writes those of MP3 files alone
  return $false
}

; /tavretag file|title|artist|year|track|genre|comment[|album] - writes a whole tag; fields
; are separated by |, so the path may hold spaces and commas. Without an album the file
; keeps its own
alias tavretag {
  if (!$tavready) return
  if ($numtok($1-,124) != 7) && ($numtok($1-,124) != 8) {
    echo -a * usage: /mp3retag file|title|artist|year|track|genre name or code|comment[|album]
    return
  }
  set -ln %f $tavpath($gettok($1-,1,124),mp3retag)
  if (%f == $null) return
  ; the DLL decides what a file is from its bytes; a name is only a hint
  if (!$tavwritable(%f,mp3retag)) return
  if ($right(%f,4) != .mp3) && (!$input($nopath(%f) is not named .mp3. Write an ID3v1 tag at its end all the same?,yw,mp3retag)) return
  ; one edit: it starts from this file's own tag, or from nothing, never from what an
  ; earlier edit of another file left
  set -ln %edit %f
  set -ln %i 2
  while (%i <= $numtok($1-,124)) {
    set -ln %key $gettok(title artist year track genre comment album,$calc(%i - 1),32)
    set -ln %v $gettok($1-,%i,124)
    if (!$tavvalue(%key,%v,mp3retag)) return
    set -ln %edit %edit $+ $chr(1) $+ %key %v
    inc %i
  }
  noop $tavapply(mp3retag,%edit)
}
alias mp3retag tavretag $1-

; /tavretagask - the Retag menu's: a file chosen in a dialog, then one box per field, each
; filled with what players show of it now (NULL where it is empty); only the boxes the user
; changed are written, so a field nobody touched keeps every byte it had (a long title, a
; comment's line breaks). Cancel, or a box left empty, ends it with nothing written
alias tavretagask {
  if (!$tavready) return
  set -ln %f $sfile($sound(mp3) $+ *.mp3,mp3retag: choose an MP3 file,Choose)
  if (%f == $null) return
  if (!$tavwritable(%f,mp3retag)) return
  set -ln %tag $tavread(%f)
  set -ln %edit %f
  set -ln %i 1
  while (%i <= 7) {
    ; the fields, and where each is in what mp3tags replies
    set -ln %key $gettok(title artist year track genre comment album,%i,32)
    set -ln %now $tavfield(%tag,$gettok(1 2 6 5 4 7 3,%i,32))
    if (%now == $null) set -ln %now NULL
    set -ln %v $input(The %key of $nopath(%f) (NULL for none):,eq,mp3retag,%now)
    if (%v == $null) return
    if (%v !== %now) {
      if (!$tavvalue(%key,%v,mp3retag)) return
      set -ln %edit %edit $+ $chr(1) $+ %key %v
    }
    inc %i
  }
  if (%edit == %f) echo -a * mp3retag: nothing changed in $nopath(%f)
  else noop $tavapply(mp3retag,%edit)
}

; $tavfieldset(file,field,value) - written, unchanged, notag or failed (why says why):
; field of file set to value, in the ID3v2 tag too, every other byte of its tags kept as it
; was: one mp3edit, which starts from the file's own fields. The field's name in any case
alias -l tavfieldset {
  set -ln %tag $tavisk(mp3tags,$1)
  if ($chr(1) !isin %tag) {
    ; only a file without either tag is one without a tag: a missing, held or unreadable
    ; one failed, and why says so
    if ($tavwhycode == notag) return notag
    return failed
  }
  set -ln %key $lower($2)
  ; what players show of the field now, whole (the ID3v2 frame where there is one); the
  ; reply's order is title artist album genre track year comment
  set -ln %was $gettok(%tag,$findtok(title artist album genre track year comment,%key,1,32),1)
  if ($3 === %was) return unchanged
  if ($tavisk(mp3edit,$1 $+ $chr(1) $+ %key $3 $+ $chr(1) $+ save) == S:DONE) return written
  return failed
}

; /tavsetfield file|field|value - sets one field (title, artist, album, year, track, genre
; or comment, in any case) of one file, keeping every other field as it is
alias tavsetfield {
  if (!$tavready) return
  if ($numtok($1-,124) != 3) || (!$istok(title artist album year track genre comment,$gettok($1-,2,124),32)) {
    echo -a * usage: /mp3field file|title, artist, album, year, track, genre or comment|value
    return
  }
  set -ln %f $tavpath($gettok($1-,1,124),mp3field)
  if (%f == $null) return
  if (!$tavwritable(%f,mp3field)) return
  set -ln %key $lower($gettok($1-,2,124))
  if (!$tavvalue(%key,$gettok($1-,3,124),mp3field)) return
  set -ln %r $tavfieldset(%f,%key,$gettok($1-,3,124))
  if (%r == written) echo -a * mp3field: $nopath(%f) written
  elseif (%r == unchanged) echo -a * mp3field: $nopath(%f) already has that %key
  elseif (%r == notag) echo -a * mp3field: $nopath(%f) has no tag; /mp3retag writes a whole one
  elseif ($tavwhycode == v2refused) noop $tavapply(mp3field,%f $+ $chr(1) $+ %key $gettok($1-,3,124))
  else echo -a * mp3field: $nopath(%f) was not written: $tavwhy
}
alias mp3field tavsetfield $1-

; /tavsetfieldask - the menu's "Set one field...": the file in a dialog, then the field and
; the value in a box each
alias tavsetfieldask {
  if (!$tavready) return
  set -ln %f $sfile($sound(mp3) $+ *.mp3,mp3field: choose an MP3 file,Choose)
  if (%f == $null) return
  set -ln %key $input(Which field of $nopath(%f)? title artist album year track genre comment,eq,mp3field,title)
  if (%key == $null) return
  if (!$istok(title artist album year track genre comment,%key,32)) {
    echo -a * mp3field: %key is no field (title, artist, album, year, track, genre or comment)
    return
  }
  set -ln %v $input(The new %key of $nopath(%f) (NULL for none):,eq,mp3field)
  if (%v == $null) return
  tavsetfield %f $+ $chr(124) $+ %key $+ $chr(124) $+ %v
}

; /tavfolder folder|field|value - sets field (title, artist, album, year, track, genre or
; comment) to value on every MP3 of folder that has a tag, keeping every other byte of each
; file's tag. The files go a few at a time, one timer tick after another, so the client
; paints, answers the server and takes commands all along; /mp3folder stop ends the run.
alias tavfolder {
  if (!$tavready) return
  if ($1- == stop) {
    if ($timer(tavisk.folder) != $null) tavfolderend stopped
    elseif ($window(@tavisk.folder) != $null) || (%tavisk.total != $null) {
      ; what a run left that ended without its summary (the client closed mid-run)
      window -c @tavisk.folder
      window -c @tavisk.failed
      unset %tavisk.*
      echo -a * mp3folder: no folder run is under way; what an ended one left is cleared
    }
    else echo -a * mp3folder: no folder run is under way
    return
  }
  if ($timer(tavisk.folder) != $null) {
    echo -a * mp3folder: a folder run is under way; /mp3folder stop ends it
    return
  }
  if ($numtok($1-,124) != 3) || (!$istok(title artist album year track genre comment,$gettok($1-,2,124),32)) {
    echo -a * usage: /mp3folder folder|title, artist, album, year, track, genre or comment|value
    echo -a * or /mp3folder stop, which ends a run under way
    return
  }
  ; the value checked once, not once a file
  if (!$tavvalue($lower($gettok($1-,2,124)),$gettok($1-,3,124),mp3folder)) return
  set -ln %dir $noqt($gettok($1-,1,124))
  if (!$isdir(%dir)) {
    echo -a * mp3folder: no such folder: %dir
    return
  }
  ; the names first, each a line of a hidden window's list, which keeps a name whole (two
  ; spaces in a row too: the words of $1- are joined by one); the failures alike
  window -c @tavisk.folder
  window -c @tavisk.failed
  window -hl @tavisk.folder
  window -hl @tavisk.failed
  noop $findfile(%dir,*.mp3,0,1,@tavisk.folder)
  ; the run's state lives in global variables, which the ticks see; unset at its end
  set -n %tavisk.field $lower($gettok($1-,2,124))
  set -n %tavisk.value $gettok($1-,3,124)
  set -n %tavisk.total $line(@tavisk.folder,0,1)
  set -n %tavisk.next 1
  set -n %tavisk.written 0
  set -n %tavisk.unchanged 0
  set -n %tavisk.notag 0
  set -n %tavisk.failed 0
  echo -a * mp3folder: %tavisk.total files in %dir $+ ; /mp3folder stop ends the run
  ; an offline timer (-o): one started while connected would end with the connection,
  ; without its summary
  .timertavisk.folder -om 0 20 tavfoldertick
}
alias mp3folder tavfolder $1-

; tavfoldertick - one tick of a folder run: four files at most, which is four reads and
; four edits (a first save of a file whose ID3v2 tag has no room copies the file), so no
; tick holds the client long; the timer calls it, so it is not local
alias tavfoldertick {
  if ($window(@tavisk.folder) == $null) {
    tavfolderend stopped
    return
  }
  set -ln %last $calc(%tavisk.next + 4)
  while (%tavisk.next < %last) && (%tavisk.next <= %tavisk.total) {
    noop $tavfolderstep($line(@tavisk.folder,%tavisk.next,1))
    if ($calc(%tavisk.next % 100) == 0) echo -a * mp3folder: %tavisk.next of %tavisk.total files so far
    inc %tavisk.next
  }
  if (%tavisk.next > %tavisk.total) tavfolderend
}

; $tavfolderstep(file) - the field set on one file of the run, counted; a failure kept
; with its reason for the summary
alias -l tavfolderstep {
  set -ln %r $tavfieldset($1,%tavisk.field,%tavisk.value)
  inc $+(%,tavisk.,%r)
  if (%r == failed) aline -l @tavisk.failed $nopath($1) $+ : $tavwhy
}

; /tavfolderend [stopped] - the summary of a folder run, and its end
alias -l tavfolderend {
  .timertavisk.folder off
  set -ln %done $calc(%tavisk.next - 1)
  if ($1 == stopped) echo -a * mp3folder: stopped after %done of %tavisk.total files
  echo -a * mp3folder: of %done files, %tavisk.written written, %tavisk.unchanged unchanged, %tavisk.notag without a tag, %tavisk.failed failed
  set -ln %i 1
  while (%i <= $line(@tavisk.failed,0,1)) {
    echo -a * mp3folder: not written: $line(@tavisk.failed,%i,1)
    inc %i
  }
  window -c @tavisk.folder
  window -c @tavisk.failed
  unset %tavisk.*
}

; /tavnp [file] - tells the channel or query you are in what is playing
alias tavnp {
  if (!$tavready) return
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
  ; the file's name where the tag has no title, and the title alone where it has no artist
  if (%title == $null) set -ln %title $nopath(%f)
  if (%artist == $null) set -ln %line is listening to %title
  else set -ln %line is listening to %artist - %title
  if (%album != $null) set -ln %line %line (from %album $+ )
  set -ln %audio $tavaudio(%f)
  if (%audio != $null) set -ln %line %line $+([,%audio,])
  ; one IRC line holds 512 bytes with the command and the channel's name: the text is
  ; cut to 400 bytes of UTF-8, never inside a letter
  if ($len($utfencode(%line)) > 400) {
    set -ln %line $left(%line,400)
    while ($len($utfencode(%line)) > 397) set -ln %line $left(%line,-1)
    set -ln %line %line $+ ...
  }
  describe $active %line
}
alias np tavnp $1-

; /tavcover [file] - the front cover of a file in a picture window, its tag and length
; below it. tavisk writes the picture to a file of its own beside this script, which the
; window removes when it closes; a file of that name that is there already is never
; written over
alias tavcover {
  if (!$tavready) return
  if ($1 != $null) set -ln %f $1-
  else set -ln %f $tavchoose(mp3cover)
  if (%f == $null) return
  set -ln %f $tavpath(%f,mp3cover)
  if (%f == $null) return
  if ($window(@tavisk.cover)) window -c @tavisk.cover
  set -ln %base $scriptdir $+ tavisk-cover- $+ $ticks
  set -ln %pic $tavisk(mp3pic,%f $+ $chr(1) $+ %base)
  if ($chr(1) !isin %pic) {
    if ($tavwhycode == nopicture) echo -a * mp3cover: $nopath(%f) has no picture
    else echo -a * mp3cover: no picture of $nopath(%f) $+ : $tavwhy
    return
  }
  set %tavisk.cover $gettok(%pic,1,1)
  set -ln %tag $tavread(%f)
  set -ln %line $tavfield(%tag,2) - $tavfield(%tag,1)
  set -ln %audio $tavaudio(%f)
  window -pdk0 +t @tavisk.cover -1 -1 320 372
  titlebar @tavisk.cover $nopath(%f)
  drawpic -s @tavisk.cover 0 0 320 320 $qt(%tavisk.cover)
  drawtext -p @tavisk.cover 1 Tahoma 12 4 326 %line
  if (%audio != $null) drawtext -p @tavisk.cover 1 Tahoma 12 4 346 %audio
}
alias mp3cover tavcover $1-

on *:CLOSE:@tavisk.cover: {
  if (%tavisk.cover != $null) && ($isfile(%tavisk.cover)) .remove $qt(%tavisk.cover)
  unset %tavisk.cover
}

menu channel,query,status,nicklist {
  tavisk
  .Now playing:tavnp
  .Show tag:tavtag
  .Show cover:tavcover
  .Retag...:tavretagask
  .Set one field...:tavsetfieldask
}
