#pragma once

// A small world for tick traces of blocks and tiles: the flags and the grid,
// sprites placed by hand and updated in list order with a stand-in hero last.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite.h"

// Stands in for the hero: a kick or smash starts in its own update (the last
// of a tick) and is counted there, lasting 35 ticks, as the hero's does.
class StrikingHero : public Sprite {
public:
    StrikingHero()
    {
        type = SpriteType::HERO;
        category = CollisionCategory::HERO;
    }
    void strike(SpriteState s) { pending = s; }
    void onReset() override {}
    void update() override
    {
        if (pending != SpriteState::NONE) {
            setState(pending);
            pending = SpriteState::NONE;
        }
        if (state == SpriteState::HERO_KICK || state == SpriteState::HERO_SMASH) {
            if (stateTicks++ == 35)
                setState(SpriteState::IDLE);
        }
    }
    void loadOptions(std::istream&, DATAFILE*) override {}
    void saveOptions(std::ostream&, int) override {}

    SpriteState pending = SpriteState::NONE;
};

class BlockWorld : public testing::Test {
protected:
    void SetUp() override
    {
        FlagManager::create();
        AreaGrid::create();
    }
    void TearDown() override
    {
        for (Sprite* s : world)
            delete s;
        world.clear();
        delete hero;
        hero = nullptr;
        AreaGrid::destroy();
        FlagManager::destroy();
    }

    // A sprite of type T reset onto its start cell, appended to the list.
    template <class T>
    T* put(int col, int row)
    {
        T* s = new T();
        s->startCol = col;
        s->startRow = row;
        s->reset();
        world.push_back(s);
        return s;
    }

    StrikingHero* putHero(int col, int row, Direction facing)
    {
        hero = new StrikingHero();
        hero->startCol = col;
        hero->startRow = row;
        hero->reset();
        hero->direction = facing;
        return hero;
    }

    // One play tick: every sprite in list order, the hero last.
    void tick()
    {
        for (Sprite* s : world)
            s->update();
        if (hero)
            hero->update();
    }

    // The hero strikes in this tick; the blocks see it from the next one.
    void strike(SpriteState s)
    {
        hero->strike(s);
        tick();
    }

    // Runs n ticks and gives the watched sprite's state after each.
    std::vector<SpriteState> trace(const Sprite* watched, int n)
    {
        std::vector<SpriteState> out;
        for (int i = 0; i < n; ++i) {
            tick();
            out.push_back(watched->state);
        }
        return out;
    }

    static std::vector<SpriteState> runs(std::initializer_list<std::pair<SpriteState, int>> parts)
    {
        std::vector<SpriteState> out;
        for (auto& p : parts)
            out.insert(out.end(), p.second, p.first);
        return out;
    }

    std::vector<Sprite*> world;
    StrikingHero* hero = nullptr;
};
