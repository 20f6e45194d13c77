// The program's look: one style sheet for every window.
#pragma once

#include <QString>

class QApplication;

namespace tessaro {

// Colours the windows share with their own drawing (menus, profile bar, spin arrows).
namespace skin {
constexpr unsigned kSelection = 0x2876D4;  // RGB(40,118,212)
constexpr unsigned kText = 0x283D51;       // RGB(40,61,81)
constexpr unsigned kDisabledText = 0xA0AAB4;
constexpr unsigned kWindow = 0xEEF2F6;
}  // namespace skin

QString SkinStyleSheet();
void ApplySkin(QApplication& app);

}  // namespace tessaro
