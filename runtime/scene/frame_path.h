#pragma once

// How a frame reaches the window.
//
// 1. The clear. Each tick the loop owes the back buffer a clear
//    (Scene::clearBackBuffer). Whoever takes the back buffer first
//    (Scene::backBuffer) finds it done; a frame that begins with the still
//    scenery, or with the world map's background, gets that drawing copied
//    whole in its place (the same pixels). The back buffer is taken from
//    Scene::backBuffer each time it is drawn on, never kept from one tick to
//    the next.
//
// 2. The drawing, in this order, with plain Allegro and the game's own row
//    writers: Scene::draw (the still scenery, the slots after it, the still
//    textures over them, the rain); the panels (dialogue box, pause menu,
//    tilt counter, save slots, world map); the debug overlays and the
//    notice; in the editor, its overlays, its mode's drawing and cursor. The
//    screens draw their pictures within their updates.
//
// 3. The caches. Each holds drawn pixels only, never changes a pixel of the
//    frame, and learns of change in one way: the owner of what it draws from
//    holds it behind methods (ReadOnly fields and setters, or Tracked
//    fields), every change advances the owner's Revision (revision.h), and
//    the cache draws again when a revision differs from the one it drew at.
//
//    | cache                        | what it holds                          | draws again when                          |
//    |------------------------------|----------------------------------------|-------------------------------------------|
//    | SceneryCache, leading part   | the leading still slots of the sorted  | the textures of that stretch, in order,   |
//    |                              | draw list (in the editor, every slot)  | or any one's revision differ from those   |
//    |                              |                                        | it drew; the datafile or its generation   |
//    | SceneryCache, closing part   | the still slots after the last that    | the same, for the stretch to the list's   |
//    |                              | moves, put over what moves             | end                                       |
//    | FlippedPictures              | the datafile's pictures mirrored       | the datafile's generation                 |
//    | KeptStill: world map, still  | background, map, prompt, open nodes    | the background texture's revision, the    |
//    |                              |                                        | Scene's lookRevision                      |
//    | KeptStill: world map, marks  | padlocks, finished flags, caption      | marksRevision_ (selection, finished       |
//    |                              |                                        | worlds, pictures), lookRevision           |
//    | KeptStill: save slots' texts | heading, NEW / DAMAGED / percentages,  | textsRevision_ (setSlot, askAbout),       |
//    |                              | the question on a damaged slot         | lookRevision                              |
//    | KeptStill: the title's words | "Pell and the" and the title picture   | lookRevision                              |
//    | DialogueText                 | the dialogue box's text bitmap         | the box's shown_ (its Tracked fields:     |
//    |                              |                                        | page, typing step, scroll), lookRevision  |
//    | LevelEditor, overlays        | the grid, sprite-box and cell-kind     | the editor's revision (its view toggles), |
//    |                              | overlays                               | lookRevision, the sprites' placements and |
//    |                              |                                        | list, the grid's cells                    |
//    | LevelEditor, kept frame      | in the editing modes, the scenery with | the overlays' revisions, drawnRevision,   |
//    |                              | the overlays and the mode's still      | the mode's stillRevision (selection,      |
//    |                              | drawing                                | layer, add mode, its copy of the list)    |
//    | RecordedTexts                | a mode's titles, status lines, lists   | the texts recorded this frame differ from |
//    |                              |                                        | those kept, or the font                   |
//
//    The Scene's lookRevision moves on with the datafile, the palette with
//    its colour table, and the font; drawnRevision with anything the draw
//    list draws. The tile mosaics, the box's portrait and the screens' other
//    pictures are drawn every frame, which costs less than copying a kept
//    drawing of them.
//
// 4. The show. Scene::show hands the back buffer to the ScreenOutput, which
//    compares it with its copy of the frame shown last (row by row, then in
//    blocks of 16 rows by 32 columns) and copies only the blocks that differ:
//    after every show the window holds exactly the back buffer, whatever drew
//    it, and nothing learns what changed from Allegro's internals.
//
// 5. The proof. A build with -DFRAME_CHECK=ON (frame_check.h) draws every
//    frame a second time with every cache bypassed and compares the two,
//    and every kept drawing with its plain painting, stopping at the first
//    difference. CI runs the headless and the real-window tests under it. A
//    drawer that adds a field its cache reads must put it behind its owner's
//    revision; the check fails a test that changes the field otherwise.
