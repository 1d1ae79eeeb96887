#pragma once

// How a frame reaches the window.
//
// Each tick the loop clears the back buffer (Scene::clearBackBuffer), then the
// state draws the whole frame into it with plain Allegro and the game's own row
// loops: Scene::draw puts the still scenery on it (masked, as the slots it
// stands for would go), draws the slots after it (sprites, animated textures),
// puts the still textures over them and draws the rain; the panels (dialogue
// box, pause menu, tilt counter, save slots, world map) and the editor's
// overlays and cursor draw over it. What is cached are drawn pixels only, each
// in its own object, each made again when told and never changing a pixel of
// the frame: the still scenery (SceneryCache: the leading still slots, the
// area's own textures, in the editor every slot, drawn over a cleared bitmap,
// and on a bitmap of its own the still textures that end the draw list, put
// over what moves; made again on area load, restart, a texture added or
// removed, a datafile or palette change, and every editor tick on which the
// designer acts: a key or button down, the wheel turned, or the mouse moved
// while the mode places something that follows it); the screens' and panels'
// still drawings (KeptStill: the world map's background, its padlocks, flags
// and caption, the title's words and picture, the save slots' texts; each made
// again when its owner's state for it changes, such as the selected world or a
// slot's percentage, or the datafile, the font or a colour it uses); the
// dialogue box's text (made again when the box's own update changes its page,
// typing step, scroll or phase, or the datafile, font or colours change); in
// the editor's editing modes, the still scenery with the grid, sprite-box and
// cell- kind overlays and the mode's outlines and selection as one drawing
// (LevelEditor's kept frame, made again on the first frame after the editor is
// told: a tick on which the designer acts and the tick after it, every entry of
// the modes, or a change of mode, view toggles, layer limit, colours, font or
// datafile; on a told tick the frame is drawn as it stands), and the modes'
// titles, status lines and lists (RecordedTexts, kept by what they draw). The
// tile mosaics, the box's portrait and the screens' other pictures and frames
// are written into the rows every frame, which costs less than copying a kept
// drawing of them would. Scene::show then hands the back buffer to the
// ScreenOutput, which compares it with its copy of the frame shown last (row by
// row, then in blocks of 16 rows by 32 columns) and copies to the window only
// the blocks that differ: after every show the window holds exactly the back
// buffer, whatever drew it. Nothing learns what changed from Allegro's
// internals.
