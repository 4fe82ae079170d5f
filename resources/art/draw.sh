#!/usr/bin/env bash
# Draws every picture, icon and bitmap of the resource script into
# resources/art/. Needs ImageMagick 6 (convert) and the DejaVu fonts; the
# drawn files are committed, so a build never runs this.
#
# One look across the windows: dark olive bands (#54563E, #585B40) on a calm
# grey-green body (#D2D3C3), orange (#EF8606) for what is lit or important.
# Sizes follow the templates at 96 DPI with "MS Sans Serif" 8 (one dialog
# unit = 1.5 pixels across, 1.625 pixels down).
set -euo pipefail
cd "$(dirname "$0")"

FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
CONDENSED=/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf

DARK='#54563E'      # 0x3E5654
OLIVE='#585B40'     # 0x405B58
BODY='#D2D3C3'      # 0xC3D3D2
PALE='#E3E4D7'
LINKBAND='#CCCDBB'  # 0xBBCDCC, the About box's link row
ORANGE='#EF8606'    # 0x0686EF
LIGHT='#F4F3E8'
TREEBG='#DDDECE'    # red 221, green 222, blue 206

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A rounded button face with a caption: button_face OUT W H TEXT POINTSIZE hot|normal
button_face() {
  local out=$1 w=$2 h=$3 text=$4 size=$5 state=$6
  local top bottom border colour r
  if [ "$state" = hot ]; then
    top='#FBB45A'; bottom='#EF8606'; border='#FFF1D6'; colour='#FFFFFF'
  else
    top='#737856'; bottom='#4A4D35'; border='#B9BDA3'; colour="$LIGHT"
  fi
  r=$(( h < 24 ? 4 : 7 ))
  convert -size "${w}x${h}" "gradient:${top}-${bottom}" -alpha set \
    \( -size "${w}x${h}" xc:none -fill white -draw "roundrectangle 0,0,$((w-1)),$((h-1)),$r,$r" \) \
    -compose DstIn -composite -compose Over \
    -fill none -stroke "$border" -strokewidth 1 -draw "roundrectangle 0.5,0.5,$((w-1)).5,$((h-1)).5,$r,$r" \
    -stroke none -fill "$colour" -font "$CONDENSED" -pointsize "$size" -gravity center -annotate +0+0 "$text" \
    "$tmp/face.png"
  convert "$tmp/face.png" "$out"
}

# A hot and a normal icon for one button: button_pair HOT_ID NORMAL_ID W H TEXT POINTSIZE
button_pair() {
  button_face "icon_$1.ico" "$3" "$4" "$5" "$6" hot
  if [ "$2" != none ]; then button_face "icon_$2.ico" "$3" "$4" "$5" "$6" normal; fi
}

# --- button icons: hot id, normal id, size, caption -------------------------
# Main window, start mode (51 x 46 units)
button_pair 176 139 72 70 'Scan\nNow' 15
button_pair 177 138 72 70 'Get\nUpdate' 15
# Main window, bottom row (54 x 21 units)
button_pair 179 145 78 30 'Scan Folder' 11
button_pair 180 142 78 30 'Delete' 12
button_pair 181 143 78 30 'Backup' 12
button_pair 182 146 78 30 'Settings' 12
button_pair 178 141 78 30 'Exit' 12
button_pair 172 148 78 30 'Back' 12
button_pair 173 147 78 30 'Stop Scan' 11
# Main window, top row (48 x 37 units)
button_pair 183 134 68 54 'Update' 12
button_pair 185 135 68 54 'About' 12
button_pair 184 136 68 54 'Help' 12
# Main window caption buttons (16 x 13 units): the usual signs
button_pair 170 169 22 18 '_' 12
button_pair 168 167 22 18 'X' 11
# About box (55 x 16 units)
button_pair 202 201 78 24 'Close' 12
# Ignored Items (67 x 16 units)
button_pair 205 204 100 24 'Take Off List' 12
# Settings page (54 x 16 and 13 x 12 units)
button_pair 195 194 78 24 'Apply' 12
button_pair 197 196 78 24 'Cancel' 12
button_pair 199 198 78 24 'Back' 12
button_pair 193 none 18 18 '...' 10

# --- program icon 128: an orange shield with a V ------------------------------
shield() {  # shield OUT SIZE
  local s=$1 n=$2
  convert -size 64x64 xc:none \
    -fill "$DARK" -stroke "$ORANGE" -strokewidth 4 \
    -draw "path 'M 32,4 L 58,12 C 58,36 50,50 32,60 C 14,50 6,36 6,12 Z'" \
    -stroke none -fill "$ORANGE" -font "$BOLD" -pointsize 34 -gravity center -annotate +0+1 'V' \
    -resize "${n}x${n}" "$s"
}
shield "$tmp/s32.png" 32
shield "$tmp/s16.png" 16
shield "$tmp/s48.png" 48
convert "$tmp/s16.png" "$tmp/s32.png" "$tmp/s48.png" icon_128.ico

# --- bitmap 149: tree pictures (80 x 16, 24-bit, on the tree's colour; black is the mask) --
convert -size 80x16 "xc:$TREEBG" \
  -fill "$OLIVE" -draw "rectangle 1,2 14,11" -fill '#9FB1F9' -draw "rectangle 3,4 12,9" \
  -fill "$OLIVE" -draw "rectangle 6,12 9,13" -draw "rectangle 3,14 12,14" \
  -fill "$ORANGE" -draw "rectangle 17,8 22,13" -fill "$OLIVE" -draw "rectangle 24,8 29,13" \
  -fill '#6F86D8' -draw "rectangle 20,2 25,7" \
  -fill '#3B5F3A' -draw "rectangle 34,4 45,11" -fill '#C9B458' \
  -draw "line 35,2 35,3" -draw "line 38,2 38,3" -draw "line 41,2 41,3" -draw "line 44,2 44,3" \
  -draw "line 35,12 35,13" -draw "line 38,12 38,13" -draw "line 41,12 41,13" -draw "line 44,12 44,13" \
  -fill '#FAFAF4' -stroke '#7A7A6A' -draw "polygon 50,1 59,1 62,4 62,14 50,14" -stroke none \
  -fill '#B8782E' -draw "circle 56,9 59,9" -fill '#5A3510' -draw "point 55,8" -draw "point 57,10" -draw "point 56,11" \
  -fill '#8E9178' -draw "rectangle 65,5 78,12" -fill '#B9BDA3' -draw "rectangle 66,6 77,8" \
  -fill '#3DBE3D' -draw "rectangle 75,10 76,11" \
  -type TrueColor BMP3:bitmap_149.bmp

# --- bitmap 160: header check boxes (48 x 16, magenta mask): none, unchecked, checked --
checkbox() {  # checkbox X0 -> draw args for a 13 x 13 sunken box at X0+3, 1
  local x=$(( $1 + 3 ))
  echo "-fill white -draw \"rectangle $x,1 $((x+12)),13\"" \
       "-fill '#A0A0A0' -draw \"line $x,1 $((x+12)),1\" -draw \"line $x,1 $x,13\"" \
       "-fill '#FFFFFF' -draw \"line $x,14 $((x+12)),14\"" \
       "-fill '#696969' -draw \"line $((x+1)),2 $((x+11)),2\" -draw \"line $((x+1)),2 $((x+1)),12\"" \
       "-fill '#E3E3E3' -draw \"line $((x+1)),13 $((x+12)),13\" -draw \"line $((x+12)),2 $((x+12)),13\""
}
eval convert +antialias -size 48x16 xc:'#FF00FF' $(checkbox 16) $(checkbox 32) \
  -stroke "'#202020'" -strokewidth 1 \
  -draw "\"line 38,7 40,9\"" -draw "\"line 38,8 40,10\"" -draw "\"line 38,9 40,11\"" \
  -draw "\"line 40,9 44,5\"" -draw "\"line 40,10 44,6\"" -draw "\"line 40,11 44,7\"" \
  -type TrueColor BMP3:bitmap_160.bmp

# --- bitmap 156: the picture beside the results page's status line (23 x 21 units) --
convert -size 34x34 "xc:$BODY" \
  -fill none -stroke "$DARK" -strokewidth 3 -draw "circle 14,14 14,5" \
  -stroke "$ORANGE" -strokewidth 4 -draw "line 21,21 30,30" \
  -stroke none -fill '#9FB1F9' -draw "circle 14,14 14,7" \
  -type TrueColor BMP3:bitmap_156.bmp

# --- JPG pictures ---------------------------------------------------------------
jpeg() { convert "$1" -strip -interlace none -sampling-factor 2x2 -quality 92 "JPEG:$2"; }

# 151: main window, 680 x 400 (the window is 621 x 400)
convert -size 680x400 "xc:$BODY" \
  \( -size 680x92 "gradient:#60634A-$DARK" \) -geometry +0+0 -composite \
  -fill "$ORANGE" -draw "rectangle 0,92 680,94" \
  \( -size 680x50 "gradient:$OLIVE-#3F412D" \) -geometry +0+350 -composite \
  -fill "$ORANGE" -draw "rectangle 0,348 680,349" \
  -fill "$LIGHT" -font "$BOLD" -pointsize 30 -annotate +22+50 'Vorlund v3.2' \
  -fill "$ORANGE" -font "$FONT" -pointsize 13 -annotate +24+74 'Spyware & Adware Remover' \
  -fill "$TREEBG" -stroke "$OLIVE" -draw "roundrectangle 12,101 183,343 6,6" -stroke none \
  -fill "$PALE" -stroke "#B9BDA3" -draw "roundrectangle 196,104 604,343 8,8" -stroke none \
  -fill "$DARK" -font "$BOLD" -pointsize 17 -annotate +300+178 'Scan Now' \
  -fill "$OLIVE" -font "$FONT" -pointsize 12 -annotate +300+198 'Check this computer for known' \
  -annotate +300+214 'spyware and adware.' \
  -fill "$DARK" -font "$BOLD" -pointsize 17 -annotate +300+282 'Get Update' \
  -fill "$OLIVE" -font "$FONT" -pointsize 12 -annotate +300+302 'Fetch the newest threat database' \
  -annotate +300+318 'from the Vorlund web site.' \
  -fill "$ORANGE" -draw "rectangle 300,240 560,241" \
  "$tmp/main.png"
jpeg "$tmp/main.png" jpg_151.jpg

# 152: splash window, 415 x 215
convert -size 415x215 "gradient:#6A6E50-#3F412D" \
  \( "$tmp/s48.png" -resize 96x96 \) -geometry +28+52 -composite \
  -fill "$LIGHT" -font "$BOLD" -pointsize 34 -annotate +140+98 'Vorlund v3.2' \
  -fill "$ORANGE" -font "$FONT" -pointsize 15 -annotate +142+124 'Spyware & Adware Remover' \
  -fill "$ORANGE" -draw "rectangle 0,190 415,191" \
  -fill "#B9BDA3" -font "$FONT" -pointsize 11 -annotate +142+178 'Loading the threat database...' \
  "$tmp/splash.png"
jpeg "$tmp/splash.png" jpg_152.jpg

# 159: settings page, 414 x 255; the four labels sit beside the check boxes of
# template 158 (x 25 units = 37 px; y 51, 61, 71, 81 units = 83, 99, 115, 132 px)
convert -size 414x255 "xc:$BODY" \
  \( -size 414x40 "gradient:#60634A-$DARK" \) -geometry +0+0 -composite \
  -fill "$ORANGE" -draw "rectangle 0,40 414,41" \
  -fill "$LIGHT" -font "$BOLD" -pointsize 17 -annotate +14+27 'Settings' \
  -fill "$DARK" -font "$BOLD" -pointsize 12 -annotate +16+70 'Options' \
  -fill "$PALE" -stroke "#B9BDA3" -draw "roundrectangle 14,77 400,150 5,5" -stroke none \
  -fill "$DARK" -font "$FONT" -pointsize 12 \
  -annotate +58+94 'Start Vorlund v3.2 when Windows starts' \
  -annotate +58+110 'Scan the computer when the program starts' \
  -annotate +58+126 'Remove what a scan finds right after the scan' \
  -annotate +58+143 'Keep a log of removed items' \
  -fill "$DARK" -font "$BOLD" -pointsize 12 -annotate +16+192 'Threat database file' \
  "$tmp/settings.png"
jpeg "$tmp/settings.png" jpg_159.jpg

# 200: About box, 414 x 255; the link row (y 116 units = 188 px) sits on the link colour
convert -size 414x255 "xc:$BODY" \
  \( -size 414x78 "gradient:#60634A-$DARK" \) -geometry +0+0 -composite \
  -fill "$ORANGE" -draw "rectangle 0,78 414,79" \
  \( "$tmp/s48.png" \) -geometry +18+15 -composite \
  -fill "$LIGHT" -font "$BOLD" -pointsize 28 -annotate +80+46 'Vorlund v3.2' \
  -fill "$ORANGE" -font "$FONT" -pointsize 13 -annotate +82+66 'Spyware & Adware Remover' \
  -fill "$DARK" -font "$FONT" -pointsize 12 \
  -annotate +24+112 'Finds and removes spyware and adware from this' \
  -annotate +24+128 'computer, and keeps a backup of what it removes.' \
  -annotate +24+160 'Copyright (c) Vorlund. All rights reserved.' \
  -fill "$LINKBAND" -draw "rectangle 0,180 414,208" \
  -fill "#B9BDA3" -draw "rectangle 0,180 414,180" -draw "rectangle 0,208 414,208" \
  "$tmp/about.png"
jpeg "$tmp/about.png" jpg_200.jpg

# 203: Ignored Items, 414 x 255; the list (y 42 units = 68 px) below the band
convert -size 414x255 "xc:$BODY" \
  \( -size 414x40 "gradient:#60634A-$DARK" \) -geometry +0+0 -composite \
  -fill "$ORANGE" -draw "rectangle 0,40 414,41" \
  -fill "$LIGHT" -font "$BOLD" -pointsize 17 -annotate +14+27 'Ignored Items' \
  -fill "$DARK" -font "$FONT" -pointsize 10 -annotate +16+60 'Scans leave these findings out. Take one off the list to find it again.' \
  "$tmp/ignored.png"
jpeg "$tmp/ignored.png" jpg_203.jpg

echo "drawn into $(pwd)"
