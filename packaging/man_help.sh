#!/bin/sh
# man_help.sh PROGRAM OPTION: PROGRAM's --help as help2man reads a synopsis:
# "usage:" as "Usage:", each further form of the command as an "or:" line,
# and a form's continuation lines joined to it. The words are the program's.
"$1" "$2" 2>&1 | awk '
  function flush() { if (form != "") print form; form = "" }
  /^usage: / { flush(); form = "Usage: " substr($0, 8); next }
  form != "" && /^ +[a-z_]+ / { flush(); sub(/^ +/, ""); form = "  or: " $0; next }
  form != "" && /^ +[[(]/ { sub(/^ +/, ""); form = form " " $0; next }
  { flush(); print }
  END { flush() }'
