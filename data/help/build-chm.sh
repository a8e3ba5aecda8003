#!/bin/sh
# Compiles the help pages beside this script into help.chm. Run it after changing a page and
# commit the result with the pages; the test help_file checks that the two are in step.
# Needs chmcmd (Debian package fp-utils) and iconv.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$here"
cp ./*.html ./*.css "$work"/
mkdir -p "$work/images"
cp images/*.png "$work/images/"

# The project lists every page, style sheet and picture, so that none is left out.
{
    cat help.hhp
    printf '\n[FILES]\n'
    ls ./*.html ./*.css images/*.png | sed 's|^\./||' | LC_ALL=C sort
} > "$work/help.utf8.hhp"

# Windows' help viewer reads the project, the contents and the index in the code page of the
# help file's language (GBK for Chinese); the pages declare UTF-8 themselves.
iconv -f UTF-8 -t GBK "$work/help.utf8.hhp" > "$work/help.hhp"
rm "$work/help.utf8.hhp"
iconv -f UTF-8 -t GBK help.hhc > "$work/help.hhc"
iconv -f UTF-8 -t GBK help.hhk > "$work/help.hhk"

(cd "$work" && chmcmd --no-html-scan --verbosity 1 help.hhp)
cp "$work/help.chm" "$here/help.chm"
echo "help.chm: $(wc -c < "$here/help.chm") bytes"
