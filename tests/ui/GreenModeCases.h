#pragma once

#include <QStringList>
#include <array>

namespace hmr::test {

// Command lines and whether each asks for the green display mode: only a
// command line of exactly "/DIG" does, in that letter case.
struct GreenModeCase
{
    QStringList arguments;
    bool green;
};

inline const std::array<GreenModeCase, 5>& GreenModeCases()
{
    static const std::array<GreenModeCase, 5> cases{{
        {{QStringLiteral("/DIG")}, true},
        {{QStringLiteral("/dig")}, false},
        {{QStringLiteral("/DIG"), QStringLiteral("x")}, false},
        {{QStringLiteral("/DIG ")}, false},
        {{}, false},
    }};
    return cases;
}

} // namespace hmr::test
