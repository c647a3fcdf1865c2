#pragma once

// The terminal screen: 80 columns by 25 rows. The planes carry one spare column (80) and one
// spare row (25) that are never shown.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kPlaneColumns = kScreenColumns + 1;
inline constexpr int kPlaneRows = kScreenRows + 1;
inline constexpr int kLastColumn = kScreenColumns - 1;
inline constexpr int kLastRow = kScreenRows - 1;
