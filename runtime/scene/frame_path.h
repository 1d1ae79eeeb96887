#pragma once

// How a frame reaches the window. The Scene forwards each of the calls
// named here to the part of it that holds it.
//
// 1. The back buffer is kept from frame to frame. Each tick the loop owes
//    it a clear (FrameOutput::clearBackBuffer). A frame composed by reports
//    (Game::composeFrame, below) begins with FrameOutput::beginReportedFrame:
//    when the frame before was begun so too, was shown, and nothing has
//    drawn on the back buffer since (no clear paid, no fill), the owed clear
//    is dropped and the back buffer still holds that frame. Otherwise the
//    whole frame changes and is drawn as below from the clear (whoever
//    takes the back buffer first, FrameOutput::backBuffer, finds it done;
//    a frame that begins with the still scenery or the world map's
//    background gets that drawing copied whole in its place). The title
//    draws in the frame (Screen::drawFrame) and reports; the other screens
//    and the editor, which draw on the back buffer in their updates, make
//    whole frames.
//
// 1a. The reports: one record of what a frame changes, FrameChanges
//    (frame_changes.h), in blocks of 16 by 16 pixels. Before anything is
//    drawn, every drawer of the frame says in it where its drawing differs
//    from the one it left in the frame before:
//    | drawer                      | reports                                              |
//    |-----------------------------|------------------------------------------------------|
//    | SceneryPainter::            | the still scenery (both parts of SceneryCache) as    |
//    |   reportDrawList            | one drawing of the whole frame, by the cache's       |
//    |                             | builds, the stretches it stands for, the look and    |
//    |                             | the layer limit; each slot between them with its     |
//    |                             | texture's bounds, the texture, its revision and the  |
//    |                             | slot before it; each rain streak, its box and place  |
//    | Panel::report (default)     | the whole frame, drawn afresh                        |
//    | DialoguePanel::report       | its box (tiles, portrait, text, mark) by its tiles'  |
//    |                             | places, shown_, the look and its phase               |
//    | PausePanel, TiltPanel       | their boxes, drawn afresh                            |
//    | GameMapPanel::report        | the still part and the marks as drawings of the      |
//    |                             | whole frame by their keys; the rings' box afresh     |
//    | TitleScreen::report         | the background (black or the fill) as a drawing of   |
//    |                             | the whole frame; the tiles by their places, the      |
//    |                             | words, the prompt, each side's frames                |
//    | Game::composeFrame          | the whole frame while a debug overlay or the notice  |
//    |                             | shows                                                |
//    A drawing reported with the same box and version as in the frame
//    before changes nothing; otherwise its old box and its new one change;
//    a drawing gone leaves its old box changed. settle() then puts the
//    changed blocks in rectangles. A maintainer who adds a drawer adds its
//    report here (a box and everything its drawing reads, or redraw), or it
//    changes nothing on a kept frame, which the frame check catches.
//
// 1b. What a kept frame draws: within each changed rectangle, the still
//    scenery copied from the cache (or 0), the slots between that cross it
//    drawn cut to it, the closing part put over; then the streaks, each
//    pixel of them in a changed place (fastline's own pixels, not those of
//    lines cut to the rectangles); then each panel: the dialogue box and
//    the map within the changed places (FrameOutput::changesOn), the others
//    whole over their boxes (which changed). A drawing must stay within the
//    box it reports.
//
// 2. The drawing, in this order, with plain Allegro and the game's own row
//    writers: SceneryPainter::draw (the still scenery, the slots after it,
//    the still textures over them, the rain); the panels (dialogue box,
//    pause menu, tilt counter, save slots, world map); the debug overlays
//    and the notice; in the editor, its overlays, its mode's drawing and
//    cursor. The screens draw their pictures within their updates.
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
//    list draws and the rain. The tile mosaics, the box's portrait and the
//    screens' other pictures are drawn every frame they change, which costs
//    less than copying a kept drawing of them.
//
// 4. The show. FrameOutput::show hands the back buffer to the
//    ScreenOutput, with the changed rectangles of a kept frame
//    (showChanged), or alone for a whole one (show). It compares the back
//    buffer with its copy of the frame shown last (row by row, then in
//    blocks of 16 rows by 32 columns), within the changed rectangles only
//    when told them, and copies only the blocks that differ: after every
//    show the window holds exactly the back buffer, and nothing learns what
//    changed from Allegro's internals.
//
// 5. The proof. A build with -DFRAME_CHECK=ON (frame_check.h) draws every
//    frame a second time with every cache bypassed, from a clear, and
//    compares the two (the kept back buffer included: a drawer that forgets
//    to report a change leaves stale pixels there), every kept drawing with
//    its plain painting, and after every show of a kept frame the screen's
//    copy with the back buffer, stopping at the first difference. CI runs
//    the headless and the real-window tests under it. A drawer that adds a
//    field its cache or its report reads must put it behind its owner's
//    revision; the check fails a test that changes the field otherwise.
