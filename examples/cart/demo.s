; The demo cartridge's program: shows the strings of the text bank the way
; the game finds them. It switches the text bank (bank 11) in at 0x8000,
; reads the eleven pointers of the list at 0xB057, and shows the string each
; one points to (a length byte, then that many character codes) in a text
; box, one pointer after the other: A, Start or Right shows the next page of
; the string or the next pointer's string, B or Left the previous pointer's.
; Codes are drawn as the demo table (examples/demo.tbl) reads them; a code it
; has no text for shows as a box.
;
; Assembled with ca65 and linked with ld65 (program.cfg) into the image's
; last bank, which the MMC1 keeps at 0xC000.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
JOYPAD1   = $4016
APUFRAME  = $4017
DMCFREQ   = $4010

MMC1_CONTROL = $8000
MMC1_CHR0    = $A000
MMC1_PRG     = $E000

TEXT_BANK     = 11
POINTER_LIST  = $B057
POINTER_COUNT = 11

; Buttons as read from the controller, first read in the high bit.
BUTTON_A      = $80
BUTTON_B      = $40
BUTTON_START  = $10
BUTTON_LEFT   = $02
BUTTON_RIGHT  = $01

; Tiles: the font's tiles have the numbers of their character codes.
TILE_BLANK    = $00
TILE_TOP_LEFT = $01
TILE_TOP      = $02
TILE_TOP_RIGHT = $03
TILE_LEFT     = $04
TILE_RIGHT    = $05
TILE_BOTTOM_LEFT = $06
TILE_BOTTOM   = $07
TILE_BOTTOM_RIGHT = $08
TILE_MORE     = $09
TILE_UNKNOWN  = $7F

; The screen: the text box and the lines above and below it.
BOX_TOP    = 15            ; row of the box's top edge
BOX_LEFT   = 1             ; column of its left edge
BOX_RIGHT  = 30
TEXT_ROW   = 17            ; first text line
TEXT_COL   = 3
TEXT_WIDTH = 26
TEXT_LINES = 6
BOX_BOTTOM = TEXT_ROW + TEXT_LINES  ; last row inside the box
TITLE_ROW  = 3
INFO_ROW   = 5
HINT_ROW   = 26

.macro ppu_at row, col
  bit PPUSTATUS
  lda #>($2000 + (row) * 32 + (col))
  sta PPUADDR
  lda #<($2000 + (row) * 32 + (col))
  sta PPUADDR
.endmacro

; Writes A's low five bits to an MMC1 register, one bit a write.
.macro mmc1_write register
  .repeat 5
    sta register
    lsr a
  .endrepeat
.endmacro

.segment "ZEROPAGE"
frames:      .res 1        ; counted by the NMI
buttons:     .res 1
pressed:     .res 1        ; went down since the last frame
pointer:     .res 1        ; the pointer shown, 0 to 10
string:      .res 2        ; its string (the length byte) in the text bank
codes_left:  .res 1
out:         .res 2        ; where expand writes next
expansion:   .res 2
page:        .res 2        ; the first character of the page shown
next_page:   .res 2        ; the first of the page after it, when there is one
cursor:      .res 2        ; the line being laid out
column:      .res 1
lines_left:  .res 1
word:        .res 1
number:      .res 1
digits:      .res 1
source:      .res 2

.segment "BSS"
; The string as characters, the table's texts put in for their codes: up to
; 255 codes of up to six characters each, and the 0 that ends them.
text:        .res 255 * 6 + 1

.segment "CODE"

reset:
  sei
  cld
  ldx #$FF
  txs
  inx
  stx PPUCTRL
  stx PPUMASK
  stx DMCFREQ
  lda #$40
  sta APUFRAME
  bit PPUSTATUS
@vblank1:
  bit PPUSTATUS
  bpl @vblank1

  ; MMC1: vertical mirroring, the last bank fixed at 0xC000, 16 KiB at
  ; 0x8000 switched to the text bank, 8 KiB of CHR RAM.
  lda #$80
  sta MMC1_CONTROL
  lda #%01110
  mmc1_write MMC1_CONTROL
  lda #0
  mmc1_write MMC1_CHR0
  lda #TEXT_BANK
  mmc1_write MMC1_PRG

  lda #0
  tax
@clear_ram:
  sta $0000, x
  sta $0200, x
  sta $0300, x
  sta $0400, x
  sta $0500, x
  sta $0600, x
  sta $0700, x
  inx
  bne @clear_ram

@vblank2:
  bit PPUSTATUS
  bpl @vblank2

  jsr load_tiles
  jsr load_palette
  jsr draw_screen
  jsr show_pointer
  lda #%10000000             ; NMI on
  sta PPUCTRL
  jsr screen_on

main:
  jsr wait_frame
  jsr read_buttons
  lda pressed
  and #(BUTTON_A | BUTTON_START | BUTTON_RIGHT)
  bne @forward
  lda pressed
  and #(BUTTON_B | BUTTON_LEFT)
  bne @back
  jmp main
@forward:
  lda next_page + 1
  beq @next_pointer
  lda next_page
  sta page
  lda next_page + 1
  sta page + 1
  jsr screen_off
  jsr draw_page
  jsr screen_on
  jmp main
@next_pointer:
  ldx pointer
  inx
  cpx #POINTER_COUNT
  bne :+
  ldx #0
: stx pointer
  jmp @show
@back:
  ldx pointer
  bne :+
  ldx #POINTER_COUNT
: dex
  stx pointer
@show:
  jsr screen_off
  jsr show_pointer
  jsr screen_on
  jmp main

nmi:
  inc frames
irq:
  rti

wait_frame:
  lda frames
: cmp frames
  beq :-
  rts

; Rendering off at the next frame, so that the whole screen can be written.
screen_off:
  jsr wait_frame
  lda #0
  sta PPUMASK
  rts

screen_on:
  jsr wait_frame
  bit PPUSTATUS
  lda #0
  sta PPUSCROLL
  sta PPUSCROLL
  lda #%10000000
  sta PPUCTRL
  lda #%00001010             ; background, its left column too
  sta PPUMASK
  rts

read_buttons:
  lda #1
  sta JOYPAD1
  lda #0
  sta JOYPAD1
  ldx #8
  lda buttons
  pha
@bit:
  lda JOYPAD1
  lsr a
  rol buttons
  dex
  bne @bit
  pla
  eor #$FF
  and buttons
  sta pressed
  rts

; CHR RAM: all blank, then the box's tiles and the font.
load_tiles:
  bit PPUSTATUS
  lda #0
  sta PPUADDR
  sta PPUADDR
  ldy #$20
  tax
@clear:
  sta PPUDATA
  inx
  bne @clear
  dey
  bne @clear

  lda #$00
  sta PPUADDR
  lda #$10
  sta PPUADDR
  ldx #0
@box:
  lda box_tiles, x
  sta PPUDATA
  inx
  cpx #box_tiles_end - box_tiles
  bne @box

  ; The glyphs in colour 1: the first plane their pixels, the second blank.
  lda #$02
  sta PPUADDR
  lda #$00
  sta PPUADDR
  lda #<font
  sta source
  lda #>font
  sta source + 1
  ldx #96
@glyph:
  ldy #0
: lda (source), y
  sta PPUDATA
  iny
  cpy #8
  bne :-
  lda #0
: sta PPUDATA
  dey
  bne :-
  lda source
  clc
  adc #8
  sta source
  bcc :+
  inc source + 1
: dex
  bne @glyph
  rts

load_palette:
  bit PPUSTATUS
  lda #$3F
  sta PPUADDR
  lda #$00
  sta PPUADDR
  ldx #0
: lda palette, x
  sta PPUDATA
  inx
  cpx #32
  bne :-
  rts

; The parts of the screen that stay: blank, the title, the box, the hint.
draw_screen:
  bit PPUSTATUS
  lda #$20
  sta PPUADDR
  lda #$00
  sta PPUADDR
  lda #0
  ldy #4
  tax
: sta PPUDATA                ; name table and attributes
  inx
  bne :-
  dey
  bne :-

  ppu_at TITLE_ROW, TEXT_COL
  ldx #<title_text
  ldy #>title_text
  jsr print
  ppu_at HINT_ROW, TEXT_COL
  ldx #<hint_text
  ldy #>hint_text
  jsr print

  ppu_at BOX_TOP, BOX_LEFT
  lda #TILE_TOP_LEFT
  ldx #TILE_TOP
  ldy #TILE_TOP_RIGHT
  jsr box_edge
  ppu_at BOX_BOTTOM + 1, BOX_LEFT
  lda #TILE_BOTTOM_LEFT
  ldx #TILE_BOTTOM
  ldy #TILE_BOTTOM_RIGHT
  jsr box_edge
  lda #%10000100             ; the sides: one tile a row, going down
  sta PPUCTRL
  ppu_at BOX_TOP + 1, BOX_LEFT
  ldx #BOX_BOTTOM - BOX_TOP
  lda #TILE_LEFT
: sta PPUDATA
  dex
  bne :-
  ppu_at BOX_TOP + 1, BOX_RIGHT
  ldx #BOX_BOTTOM - BOX_TOP
  lda #TILE_RIGHT
: sta PPUDATA
  dex
  bne :-
  lda #%10000000
  sta PPUCTRL
  rts

; One edge of the box: A its left corner, X the edge between, Y its right corner.
box_edge:
  sta PPUDATA
  txa
  ldx #BOX_RIGHT - BOX_LEFT - 1
: sta PPUDATA
  dex
  bne :-
  sty PPUDATA
  rts

; Writes the zero-terminated text at YX from the PPU's address on.
print:
  stx source
  sty source + 1
  ldy #0
: lda (source), y
  beq :+
  sta PPUDATA
  iny
  bne :-
: rts

; The pointer's line and its string's first page.
show_pointer:
  lda pointer
  asl a
  tax
  lda POINTER_LIST, x
  sta string
  lda POINTER_LIST + 1, x
  sta string + 1

  ppu_at INFO_ROW, TEXT_COL
  jsr clear_line
  ppu_at INFO_ROW + 1, TEXT_COL
  jsr clear_line
  ppu_at INFO_ROW, TEXT_COL
  ldx #<pointer_text
  ldy #>pointer_text
  jsr print
  ldx pointer
  inx
  txa
  jsr print_number
  ldx #<of_text
  ldy #>of_text
  jsr print
  lda #POINTER_COUNT
  jsr print_number
  ldx #<at_text
  ldy #>at_text
  jsr print
  lda string + 1
  jsr print_hex
  lda string
  jsr print_hex
  ppu_at INFO_ROW + 1, TEXT_COL
  ldx #<length_text
  ldy #>length_text
  jsr print
  ldy #0
  lda (string), y
  jsr print_number
  ldx #<bytes_text
  ldy #>bytes_text
  jsr print

  jsr expand
  lda #<text
  sta page
  lda #>text
  sta page + 1
  jmp draw_page

clear_line:
  lda #' '
  ldx #TEXT_WIDTH
: sta PPUDATA
  dex
  bne :-
  rts

; A in decimal.
print_number:
  sta number
  lda #0
  sta digits
  ldx #100
  jsr @digit
  ldx #10
  jsr @digit
  lda number
  ora #'0'
  sta PPUDATA
  rts
@digit:                      ; the digit of X's place, none while leading
  stx word
  ldx #0
  lda number
: cmp word
  bcc :+
  sbc word
  inx
  bne :-
: sta number
  txa
  bne @show
  lda digits
  beq @none
@show:
  txa
  ora #'0'
  sta PPUDATA
  inc digits
@none:
  rts

print_hex:
  pha
  lsr a
  lsr a
  lsr a
  lsr a
  jsr @nibble
  pla
  and #$0F
@nibble:
  tax
  lda hex_digits, x
  sta PPUDATA
  rts

; The string at `string` into `text` as characters.
expand:
  ldy #0
  lda (string), y
  sta codes_left
  lda #<text
  sta out
  lda #>text
  sta out + 1
  ldy #1                     ; the codes follow the length byte
@code:
  lda codes_left
  beq @done
  dec codes_left
  lda (string), y
  iny
  bne :+
  inc string + 1             ; a string may cross a page of the bank
: cmp #$20
  bcc @unknown
  cmp #$7F
  bcc @put
  sec
  sbc #$80
  bcc @unknown
  cmp #(expansions_end - expansions) / 2
  bcs @unknown
  asl a
  tax
  lda expansions, x
  sta expansion
  lda expansions + 1, x
  sta expansion + 1
  ora expansion
  beq @unknown
  tya
  pha
  ldy #0
: lda (expansion), y
  beq :+
  jsr put
  iny
  bne :-
: pla
  tay
  jmp @code
@unknown:
  lda #TILE_UNKNOWN
@put:
  jsr put
  jmp @code
@done:
  lda #0
put:
  sty word
  ldy #0
  sta (out), y
  ldy word
  inc out
  bne :+
  inc out + 1
: rts

; Lays the characters from `page` on out into the box's lines, breaking
; lines between words; sets `next_page` to where the box ran out, or its
; high byte to 0 when the string ends on this page.
draw_page:
  lda page
  sta cursor
  lda page + 1
  sta cursor + 1
  lda #TEXT_ROW
  sta lines_left             ; the row, counted up
@line:
  ; PPU address of the row's first text column
  bit PPUSTATUS
  lda lines_left
  lsr a
  lsr a
  lsr a
  ora #$20
  sta PPUADDR
  lda lines_left
  asl a
  asl a
  asl a
  asl a
  asl a
  ora #TEXT_COL
  sta PPUADDR
  lda #0
  sta column
@next:
  ldy #0
  lda (cursor), y
  beq @pad
  cmp #' '
  bne @word
  lda column
  cmp #TEXT_WIDTH
  beq @break
  lda #' '
  jsr @emit
  jmp @next
@word:                       ; the word's length, up to one more than a line
: iny
  cpy #TEXT_WIDTH + 1
  beq :+
  lda (cursor), y
  beq :+
  cmp #' '
  bne :-
: sty word
  lda column
  clc
  adc word
  cmp #TEXT_WIDTH + 1
  bcc @whole
  lda column
  bne @break                 ; on the next line
: ldy #0                     ; longer than a line: as much as fits
  lda (cursor), y
  jsr @emit
  lda column
  cmp #TEXT_WIDTH
  bne :-
  beq @break
@whole:
  ldy #0
  lda (cursor), y
  jsr @emit
  dec word
  bne @whole
  jmp @next
@break:
  ldy #0                     ; the blank at the break is not shown
  lda (cursor), y
  cmp #' '
  bne @pad
  jsr @advance
@pad:
  lda column
  cmp #TEXT_WIDTH
  beq :+
  lda #' '
  sta PPUDATA
  inc column
  bne @pad
: inc lines_left
  lda lines_left
  cmp #TEXT_ROW + TEXT_LINES
  beq :+
  jmp @line
:
  ; More to show on another page?
  ppu_at TEXT_ROW + TEXT_LINES, TEXT_COL + TEXT_WIDTH - 1
  ldy #0
  lda (cursor), y
  beq @last
  lda cursor
  sta next_page
  lda cursor + 1
  sta next_page + 1
  lda #TILE_MORE
  sta PPUDATA
  rts
@last:
  sta next_page + 1
  sta PPUDATA
  rts

@emit:                       ; A at the next column, and the cursor on
  sta PPUDATA
  inc column
@advance:
  inc cursor
  bne :+
  inc cursor + 1
: rts

; The font at a place of its own, 0xF000 (file offset 0x3F010), where a
; preview profile (examples/demo.h4preview) finds it.
.segment "FONT"
.include "font.s"

.segment "RODATA"

palette:
  .byte $0F, $30, $21, $11,  $0F, $30, $21, $11,  $0F, $30, $21, $11,  $0F, $30, $21, $11
  .byte $0F, $30, $21, $11,  $0F, $30, $21, $11,  $0F, $30, $21, $11,  $0F, $30, $21, $11

hex_digits:   .byte "0123456789ABCDEF"
title_text:   .byte "Halcyra 4 text bank", 0
hint_text:    .byte "A next   B back", 0
pointer_text: .byte "Pointer ", 0
of_text:      .byte " of ", 0
at_text:      .byte " at $", 0
length_text:  .byte "Length ", 0
bytes_text:   .byte " bytes", 0

; The demo table's entries of more than one character, by code from 0x80.
expansions:
  .word text_the, text_th, text_he, text_in, text_er, text_ou, text_an
  .word text_stop, text_comma, 0, 0, 0, 0, 0, 0, 0, text_hero, text_gold
expansions_end:
text_the:   .byte "the", 0
text_th:    .byte "th", 0
text_he:    .byte "he", 0
text_in:    .byte "in", 0
text_er:    .byte "er", 0
text_ou:    .byte "ou", 0
text_an:    .byte "an", 0
text_stop:  .byte ". ", 0
text_comma: .byte ", ", 0
text_hero:  .byte "[Hero]", 0
text_gold:  .byte "[Gold]", 0

.macro tile_row art
  .assert .strlen(art) = 8, error, "a tile row has 8 pixels"
  tile_bits .set 0
  .repeat 8, pixel
    .if .strat(art, pixel) = '#'
      tile_bits .set tile_bits | ($80 >> pixel)
    .endif
  .endrepeat
  .byte tile_bits
.endmacro

; A tile in colour 2 (its pixels in the second plane) or colour 1 (the first).
.macro tile2 r0, r1, r2, r3, r4, r5, r6, r7
  .res 8, 0
  tile_row r0
  tile_row r1
  tile_row r2
  tile_row r3
  tile_row r4
  tile_row r5
  tile_row r6
  tile_row r7
.endmacro
.macro tile1 r0, r1, r2, r3, r4, r5, r6, r7
  tile_row r0
  tile_row r1
  tile_row r2
  tile_row r3
  tile_row r4
  tile_row r5
  tile_row r6
  tile_row r7
  .res 8, 0
.endmacro

; Tiles 1 to 9: the box's corners and edges, and the sign that the string
; goes on.
box_tiles:
  tile2 "........", "........", "........", "...#####", "..######", "..##....", "..##....", "..##...."
  tile2 "........", "........", "........", "########", "########", "........", "........", "........"
  tile2 "........", "........", "........", "#####...", "######..", "....##..", "....##..", "....##.."
  tile2 "..##....", "..##....", "..##....", "..##....", "..##....", "..##....", "..##....", "..##...."
  tile2 "....##..", "....##..", "....##..", "....##..", "....##..", "....##..", "....##..", "....##.."
  tile2 "..##....", "..##....", "..##....", "..######", "...#####", "........", "........", "........"
  tile2 "........", "........", "........", "########", "########", "........", "........", "........"
  tile2 "....##..", "....##..", "....##..", "######..", "#####...", "........", "........", "........"
  tile1 "........", "........", ".#####..", "..###...", "...#....", "........", "........", "........"
box_tiles_end:

.segment "VECTORS"
  .word nmi, reset, irq
