#pragma once

// How a frame reaches the window.
//
// Each tick the loop owes the back buffer a clear (Scene::clearBackBuffer);
// whoever takes the back buffer first (Scene::backBuffer) finds it done, and
// a frame that begins with the still scenery, or with the world map's
// background, gets that drawing copied whole in its place, which leaves the
// same pixels. The state then draws the whole
// frame with plain Allegro and the game's own row loops: Scene::draw puts the
// still scenery, draws the slots after it (sprites, animated textures), puts
// the still textures over them and draws the rain; the panels (dialogue box,
// pause menu, tilt counter, save slots, world map) and the editor's overlays
// and cursor draw over that. What is cached is drawn pixels only, each in an
// object of its own, each made again when told and never changing a pixel of
// the frame: the still scenery (SceneryCache: the leading still slots, in the
// editor every slot, and on a bitmap of its own the still textures that end
// the draw list; made again on area load, restart, a texture added or
// removed, a datafile or palette change, and every editor tick on which the
// designer acts); the screens' and panels' still drawings (KeptStill: the
// world map's background, padlocks, flags and caption, the title's words and
// picture, the save slots' texts; made again when the state their owner
// passes changes, or the datafile, font or a colour they use); the dialogue
// box's text (made again when the box's update changes its page, typing step,
// scroll or phase, or the datafile, font or colours change); and in the
// editor's editing modes the scenery with the grid, sprite-box and cell-kind
// overlays and the mode's outlines and selection as one drawing, with the
// modes' titles, status lines and lists (LevelEditor's kept frame and
// RecordedTexts: made again on the first frame after the designer acts, on
// entering a mode, and on a change of mode, view toggles, layer limit,
// colours, font or datafile). The tile mosaics, the box's portrait and the
// screens' other pictures are drawn every frame, which costs less than
// copying a kept drawing of them. Scene::show hands the back buffer to the
// ScreenOutput, which compares it with its copy of the frame shown last (row
// by row, then in blocks of 16 rows by 32 columns) and copies to the window
// only the blocks that differ: after every show the window holds exactly the
// back buffer, whatever drew it, and nothing learns what changed from
// Allegro's internals. One rule keeps this sound: the back buffer is taken
// from Scene::backBuffer each time it is drawn on, never kept from one tick
// to the next.
