#pragma once

#include <gtest/gtest.h>

#include "runtime/core/input.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"

// What a list of sprites lives in: a headless Scene, the grid, the flags, the
// keyboard, the hero and the sprite manager. TearDown destroys them in the
// reverse order.
class SpriteWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scene::createHeadless();
        AreaGrid::create();
        FlagManager::create();
        Input::create();
        Hero::create();
        SpriteManager::create();
    }
    void TearDown() override
    {
        SpriteManager::destroy();
        Hero::destroy();
        Input::destroy();
        FlagManager::destroy();
        AreaGrid::destroy();
        Scene::destroy();
    }
};
