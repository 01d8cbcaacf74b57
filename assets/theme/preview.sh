#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Contact sheets of the built theme members and a mock of the top and bottom of the main window,
# for looking at the theme after a change:  preview.sh <build dir> <output dir>
# Needs ImageMagick (convert, montage) and the DejaVu fonts.
set -eu
build=${1:?build dir}
out=${2:?output dir}
members="$build/assets/theme/members"
manifest=$(dirname "$0")/members.txt
mkdir -p "$out/zoomed"

# Every member enlarged without smoothing over a checkerboard, so transparency and stray pixels
# show: members up to 50x42 four times, the larger ones twice.
grep -v '^#' "$manifest" | while read -r path drawing id w h use; do
  if [ "$w" -le 50 ] && [ "$h" -le 42 ]; then zoom=4; else zoom=2; fi
  name=$(echo "$path" | tr / _)
  convert -size $((w * zoom))x$((h * zoom)) tile:pattern:checkerboard +level 55%,95% \
    \( "$members/$path" -filter point -resize "$((zoom * 100))%" \) -composite \
    -set label "$(basename "$path") ${w}x$h" "$out/zoomed/$zoom-$name.png"
done
montage "$out"/zoomed/4-*.png -tile 9x -geometry '200x168+6+6>' -font DejaVu-Sans \
  -pointsize 11 -background '#ffffff' "$out/sheet_small.png"
montage "$out"/zoomed/2-*.png -tile 4x -geometry '440x330+8+8>' -font DejaVu-Sans \
  -pointsize 12 -background '#ffffff' "$out/sheet_large.png"

# The window's top: border, caption with icon, title and buttons, tool bar with the menu labels,
# the export button composed from its slices around its text, the view buttons; then the status
# strip. Positions follow the window's layout (caption 20, tool bar 42, status bar 30, borders 5).
W=760
t="$members/image"
sans=DejaVu-Sans
# Export button: caps and middle slice cut by face.xml's crop, the middle stretched under
# "Export" (9 pt).
crop=$(sed -n 's/.*<export-button-crop x="\([0-9]*\)" y="\([0-9]*\)" width="\([0-9]*\)".*/\1 \2 \3/p' \
  "$(dirname "$0")/face.xml")
set -- $crop
cx=$1; cy=$2; cw=$3
text_w=40  # "Export" at 9 pt in the toolkit's default font on this system
look="$t/tool/export-normal.png"
lw=$(identify -format %w "$look"); lh=$(identify -format %h "$look")
convert "$look" -crop "${cx}x$lh+0+0" +repage "$out/cap_l.png"
convert "$look" -crop "${cw}x$lh+$cx+0" +repage -scale "${text_w}x$lh!" "$out/mid.png"
convert "$look" -crop "$((lw - cx - cw))x$lh+$((cx + cw))+0" +repage "$out/cap_r.png"
convert -background none "$out/cap_l.png" "$out/mid.png" "$out/cap_r.png" +append \
  -font $sans -pointsize 12 -fill white -annotate "+$cx+$((cy + 11))" Export "$out/export.png"

convert -size ${W}x5 tile:"$t/border/top_border_bg.png" \
  \( -size ${W}x20 tile:"$t/title/title_bg.png" \) \
  \( -size ${W}x42 tile:"$t/tool/tool_bg.png" \) \
  \( -size ${W}x120 tile:"$t/client/client_bg.png" \) \
  \( -size ${W}x30 tile:"$t/status/status_bg.png" \) \
  \( -size ${W}x5 tile:"$t/border/border_bg.png" \) -append \
  \( -size 5x5 tile:"$t/border/top_border_bg.png" -size 5x20 tile:"$t/border/title_border_bg.png" \
     -size 5x42 tile:"$t/border/tool_border_bg.png" -size 5x155 tile:"$t/border/border_bg.png" \
     -append -write mpr:side +delete \) \
  mpr:side -geometry +0+0 -composite mpr:side -geometry +$((W - 5))+0 -composite \
  "$t/title/icon.png" -geometry +10+7 -composite \
  -font $sans-Bold -pointsize 13 -fill white -annotate +31+20 'Ardentix Glidepath' \
  "$t/title/minimize_normal.png" -geometry +$((W - 5 - 5 - 84))+5 -composite \
  "$t/title/maximize_hover.png" -geometry +$((W - 5 - 5 - 56))+5 -composite \
  "$t/title/close_normal.png" -geometry +$((W - 5 - 5 - 28))+5 -composite \
  -font $sans -pointsize 13.3 -fill 'rgb(228,234,242)' -annotate +25+50 'File' \
  -annotate +64+50 'Edit' -fill 'rgb(124,184,255)' -annotate +104+50 'Advanced' \
  -fill 'rgb(228,234,242)' -annotate +184+50 'Help' \
  "$out/export.png" -geometry +290+32 -composite \
  "$t/tool/list_view_normal.png" -geometry +$((W - 5 - 10 - 150 - 30 - 56))+32 -composite \
  "$t/tool/filter_view_hover.png" -geometry +$((W - 5 - 10 - 150 - 30 - 28))+32 -composite \
  -fill white -stroke '#9aa5b4' -draw "roundrectangle $((W - 165)),36 $((W - 16)),62 5,5" \
  -stroke none -fill '#7b889a' -annotate +$((W - 157))+54 'Search' \
  -font DejaVu-Serif -pointsize 16 -fill white -annotate +15+211 '3 items checked, 12.40MB' \
  +repage "$out/window_mock.png"
rm -f "$out/cap_l.png" "$out/mid.png" "$out/cap_r.png"

# The device summary: picture, capacity bar (each segment filled with its pattern, the bar's
# ends rounded, a light grey outline) and the legend; the getting-started pictures below.
d="$t/client/device-info"
convert -size 400x28 tile:"$d/percentage_available.png" \
  \( -size 120x28 tile:"$d/percentage_audio.png" \) -geometry +0+0 -composite \
  \( -size 60x28 tile:"$d/percentage_video.png" \) -geometry +120+0 -composite \
  \( -size 40x28 tile:"$d/percentage_photo.png" \) -geometry +180+0 -composite \
  \( -size 20x28 tile:"$d/percentage_others.png" \) -geometry +220+0 -composite \
  \( -size 400x28 xc:none -fill white -draw 'roundrectangle 0,0 399,27 3,3' \) \
  -compose dst-in -composite -compose over \
  -fill none -stroke '#d3d3d3' -draw 'roundrectangle 0,0 399,27 3,3' "$out/bar.png"
convert -size 640x470 tile:"$t/client/client_bg.png" \
  "$d/iphone.png" -geometry +60+20 -composite \
  -font $sans -pointsize 16 -fill '#1e2a3a' -annotate +250+70 "Anna's iPhone" \
  -font $sans-Bold -annotate +250+100 'Type:' -font $sans -annotate +330+100 'iPhone 15' \
  "$out/bar.png" -geometry +60+200 -composite \
  -font DejaVu-Serif-Bold-Italic -pointsize 21 -fill 'rgb(254,118,118)' \
  -annotate +475+222 '119.20GB' \
  "$d/sample_audio.png" -geometry +60+248 -composite \
  "$d/sample_video.png" -geometry +150+248 -composite \
  "$d/sample_photo.png" -geometry +240+248 -composite \
  "$d/sample_others.png" -geometry +330+248 -composite \
  "$d/sample_available.png" -geometry +420+248 -composite \
  -font DejaVu-Serif-Bold -pointsize 14 -fill black -annotate +77+259 Audio \
  -annotate +167+259 Video -annotate +257+259 Photo -annotate +347+259 Others \
  -annotate +437+259 Available \
  "$t/client/getting-started/not_connect.png" -geometry +40+300 -composite \
  "$t/client/getting-started/cable.png" -geometry +415+385 -composite \
  "$t/client/picture-view/unload_picture.png" -geometry +280+320 -composite \
  "$out/summary_mock.png"
rm -f "$out/bar.png"
echo "$out/sheet_small.png $out/sheet_large.png $out/window_mock.png $out/summary_mock.png"
