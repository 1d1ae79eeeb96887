#pragma once

// The game's random numbers: the same sequence as the C library's
// rand()/srand() on glibc, without the lock glibc takes on every call.
//
// The generator is glibc's default additive feedback one: 31 words, a
// separation of 3, filled from the seed with the 16807 multiplicative
// congruential generator, then run 310 times before the first number is
// given out; each number is the 32-bit sum of two words shifted right by one
// (0 to 2147483647, as RAND_MAX). Unseeded it gives what seed 1 gives, and
// seed 0 counts as 1, as with srand.
//
// Not thread-safe: the game draws its random numbers from its main loop only.

#include <cstdint>

class GameRandom {
public:
    // As if seeded with 1.
    constexpr GameRandom() { seed(1); }
    constexpr explicit GameRandom(unsigned s) { seed(s); }

    constexpr void seed(unsigned s)
    {
        if (s == 0)
            s = 1;
        words_[0] = s;
        // Each word is 16807 times the one before modulo 2^31 - 1, computed in
        // 32 bits without overflow (Schrage). The first step starts from the
        // seed taken as a signed 32-bit word, so seeds of 2^31 and above start
        // from a negative one (division and remainder round toward zero).
        int32_t w = static_cast<int32_t>(s);
        for (int i = 1; i < kWords; ++i) {
            const int32_t hi = w / 127773;
            const int32_t lo = w % 127773;
            w = 16807 * lo - 2836 * hi;
            if (w < 0)
                w += 2147483647;
            words_[i] = static_cast<uint32_t>(w);
        }
        front_ = kSeparation;
        rear_ = 0;
        for (int i = 0; i < kWords * 10; ++i)
            next();
    }

    // The next number, 0 to 2147483647.
    constexpr int next()
    {
        const uint32_t sum = words_[front_] += words_[rear_];
        if (++front_ == kWords)
            front_ = 0;
        if (++rear_ == kWords)
            rear_ = 0;
        return static_cast<int>(sum >> 1);
    }

private:
    static constexpr int kWords = 31;
    static constexpr int kSeparation = 3;
    uint32_t words_[kWords] = {};
    int front_ = kSeparation;
    int rear_ = 0;
};

// The process-wide generator, which starts as seeded with 1.
namespace game_random_detail {
extern GameRandom processRandom;
}
inline int gameRandom() { return game_random_detail::processRandom.next(); }
void seedGameRandom(unsigned seed);
