#pragma once
// Texts of the program's own string table.

#include <string>

// The text of string-table entry `id` of the program's executable; empty when
// the table has no such entry.
std::string LoadProgramString(unsigned id);
