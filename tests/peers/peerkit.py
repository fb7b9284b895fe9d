"""peerkit.py - what the peer suites share: wine's prefix, and TagLib's side built here."""
import os
import shutil
import subprocess
import tempfile

import winedll

HERE = os.path.dirname(os.path.abspath(__file__))
_dir = None
# TagLib's side, built by start()
taglibpeer = None


def start():
    """Starts wine and builds taglibpeer.cpp against the machine's TagLib, as taglibpeer;
    returns the program's path. A suite's setUpModule."""
    winedll.start()
    return buildtaglib()


def buildtaglib():
    """Builds taglibpeer.cpp against the machine's TagLib, as taglibpeer, without wine;
    returns the program's path."""
    global _dir, taglibpeer
    _dir = tempfile.mkdtemp(prefix="tavisk-peer-")
    program = os.path.join(_dir, "taglibpeer")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "taglib"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-O1", "-o", program, os.path.join(HERE, "taglibpeer.cpp")] + flags,
                   check=True)
    taglibpeer = program
    return program


def stop(wine=True):
    if wine:
        winedll.stop()
    if _dir:
        shutil.rmtree(_dir, ignore_errors=True)
