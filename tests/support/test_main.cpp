#include <gtest/gtest.h>

#include "platform/allegro_system.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!platform::startHeadless())
        return 2;
    return RUN_ALL_TESTS();
}
