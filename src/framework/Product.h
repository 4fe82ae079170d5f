#pragma once
// The product's fixed names.

// Name shown in captions, used as the settings key and the start-up entry.
inline constexpr const char* kProductName = "Vorlund v3.2";
// File name of the threat database that ships beside the executable.
inline constexpr const char* kDefaultDatabaseName = "pests03-22-04.db";
