#!/usr/bin/env python3
"""Draws the picture sources of the lettering (pictures/text1..3.txt) and of the juggler
(pictures/gubbe1..3.txt) from the rules below, so that the motion across the frames stays exact.

Usage: tools/draw-pictures.py [PICTURES_DIR]   (default: the pictures/ folder beside tools/)

Both flip-books are loops of three frames, so everything that moves goes a third of its period
per frame and stands where it started after the third frame: the loop has no seam. The juggler's
stage without the balls and hands lies in tools/guy-stage.txt; edit it for anything but the
juggling.
"""

import math
import os
import random
import sys

Columns = 80
Rows = 50
Frames = 3

# --- Block letters ---------------------------------------------------------------------------

# The small face of the title: five rows, one-cell strokes.
SmallFont = {
    "A": [".##.", "#..#", "####", "#..#", "#..#"],
    "C": [".###", "#...", "#...", "#...", ".###"],
    "E": ["####", "#...", "###.", "#...", "####"],
    "F": ["####", "#...", "###.", "#...", "#..."],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "K": ["#..#", "#.#.", "##..", "#.#.", "#..#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", ".##."],
    "Q": [".##.", "#..#", "#..#", "#.#.", ".#.#"],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "###."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#..#", "#..#", "#..#", "#..#", ".##."],
    "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
}

# The large face of the group's name: seven rows, two-cell upright strokes.
LargeFont = {
    "A": [".####.", "##..##", "##..##", "######", "##..##", "##..##", "##..##"],
    "E": ["######", "##....", "##....", "#####.", "##....", "##....", "######"],
    "L": ["##....", "##....", "##....", "##....", "##....", "##....", "######"],
    "N": ["##..##", "###.##", "######", "##.###", "##..##", "##..##", "##..##"],
    "O": [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "R": ["#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"],
    "T": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "U": ["##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "V": ["##..##", "##..##", "##..##", "##..##", ".####.", ".####.", "..##.."],
}


def LetterMask(font, text, gap, space):
    """The rows of a line of block letters, '#' for a letter cell."""
    height = len(next(iter(font.values())))
    rows = [""] * height
    for index, letter in enumerate(text):
        glyph = ["." * space] * height if letter == " " else font[letter]
        for row in range(height):
            rows[row] += glyph[row] + ("." * gap if index + 1 < len(text) else "")
    return rows


GroupTop = 18  # the top row of the group's name


# Each line: its mask, its top row, its left column, and the colour of each of its rows.
def TitleLines():
    lines = [
        (LetterMask(SmallFont, "FORTY TICKS", 1, 2), 2, 5, "WCCcc"),
        (LetterMask(SmallFont, "OF QUIET RAIN", 1, 2), 9, 8, "WCCcc"),
    ]
    group = LetterMask(LargeFont, "VORTALUNE", 2, 0)
    lines.append((group, GroupTop, (Columns - len(group[0])) // 2, "WMMMMmm"))
    return lines


# --- The lettering in the rain ---------------------------------------------------------------

Horizon = 29  # the first row of water
MoonColumn, MoonRow, MoonRadius = 72.0, 6.0, 5.4


def Blank(colour):
    return [[colour] * Columns for _ in range(Rows)]


def LetterCells():
    cells = {}
    for mask, top, left, colours in TitleLines():
        for dy, line in enumerate(mask):
            for dx, mark in enumerate(line):
                if mark == "#":
                    cells[(left + dx, top + dy)] = colours[dy]
    return cells


def MoonCells():
    """The crescent: a lit disc with a second disc taking a bite out of its right side; the dark
    part stays in the picture too, so that the rain passes behind the whole moon."""
    cells = {}
    for y in range(Rows):
        for x in range(Columns):
            # Cells are about 1.2 times as high as wide on the VGA, so rows count a little more.
            dx, dy = x - MoonColumn, (y - MoonRow) * 1.2
            if dx * dx + dy * dy > MoonRadius * MoonRadius:
                continue
            bx, by = dx - 3.0, dy + 1.5
            lit = bx * bx + by * by > (MoonRadius - 0.6) ** 2
            cells[(x, y)] = ("W" if dx < 1.5 else "w") if lit else "K"
    return cells


def RainStreaks():
    """The rain: in most columns a streak that repeats every `period` rows and moves down by a
    third of its period each frame. The draws are seeded, so every run gives the same rain."""
    chance = random.Random(20)
    streaks = []
    for x in range(Columns):
        if chance.random() < 0.6:
            continue
        period = chance.choice([12, 15, 18])
        length = chance.choice([3, 3, 4, 4])
        streaks.append((x, period, chance.randrange(period), length))
    return streaks


def NearLetter(x, y, letters):
    return any((x + dx, y + dy) in letters for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def DrawRain(cells, frame, letters, moon):
    for x, period, phase, length in RainStreaks():
        head = phase + frame * period // 3
        for y in range(Horizon):
            offset = (head - y) % period
            if offset >= length or (x, y) in moon or NearLetter(x, y, letters):
                continue
            cells[y][x] = "B" if offset == 0 else "b"


def Ripple(row, frame):
    """The sideways shift of a water row in a frame: a wave that goes a third of its period per
    frame."""
    return int(round(0.8 * math.sin(2 * math.pi * frame / Frames + row * 0.45)))


def DrawWater(cells, frame, letters):
    for y in range(Horizon, Rows):
        for x in range(Columns):
            cells[y][x] = "b"
    # Glints drifting right: each third row repeats every 30 columns and moves 10 a frame.
    for y in range(Horizon + 1, Rows, 3):
        start = (y * 7 + frame * 10) % 30
        for x in range(Columns):
            if (x - start) % 30 < 2:
                cells[y][x] = "B"
    # The group's name upside down in the water, each row shaken sideways by the ripple.
    for (x, y), colour in letters.items():
        mirrored = 2 * Horizon - 1 - y
        if not Horizon <= mirrored < Rows or y < GroupTop:
            continue
        shifted = x + Ripple(mirrored, frame)
        if 0 <= shifted < Columns:
            cells[mirrored][shifted] = "m"
    # The moon's path on the water: dashes under the moon, wider further down, that sway with the
    # ripple.
    for y in range(Horizon, Rows):
        width = (y - Horizon) // 7
        centre = int(MoonColumn) + Ripple(y, frame)
        if y % 3 == 0:
            continue
        for x in range(centre - width, centre + width + 1):
            if 0 <= x < Columns:
                cells[y][x] = "W" if abs(x - centre) < width else "w"


def DrawLettering(frame):
    cells = Blank(".")
    letters = LetterCells()
    moon = MoonCells()
    DrawRain(cells, frame, letters, moon)
    for (x, y), colour in moon.items():
        cells[y][x] = colour
    for (x, y), colour in letters.items():
        cells[y][x] = colour
    DrawWater(cells, frame, letters)
    return cells


# --- The juggler -----------------------------------------------------------------------------

# Where the hands throw (inner) and catch (outer), as the ball's centre when it sits in the hand.
LeftThrow, LeftCatch = (28.0, 28.0), (24.0, 26.0)
RightThrow, RightCatch = (52.0, 28.0), (56.0, 26.0)
ThrowHeight = 17.5  # how far the arc rises above the straight line from hand to hand
Elbows = ((33, 32), (47, 32))

# One ball's cycle in frames: three in the air from the right hand to the left, one and a half
# in the left hand, three in the air back and one and a half in the right hand. The three balls
# are three frames apart, so after three frames every ball stands where the next one stood.
Cycle = 9.0


def Between(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def Flight(start, end, t):
    """The arc is flatter at the top than a parabola, so that the balls pass over the guy's head
    and still stay below the curtain."""
    x, y = Between(start, end, t)
    return (x, y - ThrowHeight * (1 - abs(2 * t - 1) ** 3))


def Carry(start, end, u):
    """In the hand the ball dips from the catch down and in to the throw."""
    x, y = Between(start, end, u)
    return (x, y + 2.5 * math.sin(math.pi * u))


def BallPlace(phase):
    s = phase % Cycle
    if s < 3:
        return Flight(RightThrow, LeftCatch, s / 3), None
    if s < 4.5:
        return Carry(LeftCatch, LeftThrow, (s - 3) / 1.5), "left"
    if s < 7.5:
        return Flight(LeftThrow, RightCatch, (s - 4.5) / 3), None
    return Carry(RightCatch, RightThrow, (s - 7.5) / 1.5), "right"


def HandPlace(side, frame, balls):
    """A hand holding a ball sits under it. An empty hand has just thrown, and goes from its
    throw back out to its catch in the one and a half frames before the next ball comes down."""
    for place, holder in balls:
        if holder == side:
            return place
    if side == "left":
        throw, catch, throwPhase = LeftThrow, LeftCatch, 4.5
    else:
        throw, catch, throwPhase = RightThrow, RightCatch, 0.0
    # The balls are three frames apart, so a hand throws every three frames.
    since = min((frame - throwPhase) % 3, 1.5)
    return Between(throw, catch, since / 1.5)


BallShape = [".WMm.", "MMMmm", "MMmmm", ".mmm."]


def DrawBall(cells, place):
    left, top = int(round(place[0])) - 2, int(round(place[1])) - 2
    for dy, line in enumerate(BallShape):
        for dx, colour in enumerate(line):
            if colour != ".":
                cells[top + dy][left + dx] = colour


def DrawHand(cells, elbow, place):
    """A forearm of skin, two cells thick, from the elbow to the hand, and the hand as a block of
    three by two under the place where the ball sits."""
    hx, hy = int(round(place[0])), int(round(place[1])) + 2
    steps = max(abs(hx - elbow[0]), abs(hy - elbow[1]), 1)
    for step in range(steps + 1):
        x = int(round(elbow[0] + (hx - elbow[0]) * step / steps))
        y = int(round(elbow[1] + (hy - elbow[1]) * step / steps))
        cells[y][x] = "Y"
        cells[y + 1][x] = "Y"
    for dx in (-1, 0, 1):
        cells[hy][hx + dx] = "Y"
        cells[hy + 1][hx + dx] = "Y"


def DrawJuggler(stage, frame):
    cells = [list(row) for row in stage]
    balls = [BallPlace(frame + 3 * ball) for ball in range(3)]
    for side, elbow in zip(("left", "right"), Elbows):
        DrawHand(cells, elbow, HandPlace(side, frame, balls))
    for place, _ in balls:
        DrawBall(cells, place)
    return cells


# --- Files -----------------------------------------------------------------------------------


def Write(path, cells):
    with open(path, "w", encoding="ascii") as output:
        for row in cells:
            output.write("".join(row) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "pictures")
    with open(os.path.join(here, "guy-stage.txt"), encoding="ascii") as source:
        stage = [line.rstrip("\n") for line in source]
    for frame in range(Frames):
        Write(os.path.join(folder, "text%d.txt" % (frame + 1)), DrawLettering(frame))
        Write(os.path.join(folder, "gubbe%d.txt" % (frame + 1)), DrawJuggler(stage, frame))


if __name__ == "__main__":
    main()
