// Modal results as the forms answer them.
#pragma once

namespace tessaro {

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

}  // namespace tessaro
