// dbtool: maintains threat database files.
//
//   dbtool scramble IN OUT     XOR every byte of IN with the database key into OUT
//   dbtool unscramble IN OUT   the same operation, named for the reverse direction
//   dbtool dump DB             load DB as the program does and list every threat
//
// `dump` prints "count N" (the loader's result), then per threat "SW<TAB>name"
// and one line per item: folders, files, cookies, registry keys, registry
// values. Bytes below 0x20 are written as \xHH. Exit codes: 0 done, 1 a file
// could not be read or written, 2 the document does not parse, 3 bad usage.
// The output format is relied on by people and scripts: keep it stable.

#include <windows.h>

#include <cstdio>
#include <string>

#include "../common/ListDump.h"
#include "database/ThreatDatabase.h"

namespace {

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

int Scramble(const char* in, const char* out) {
    std::string bytes;
    if (!ReadWholeFile(in, bytes)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", in);
        return 1;
    }
    ScrambleBytes(bytes);
    if (!WriteWholeFile(out, bytes)) {
        std::fprintf(stderr, "dbtool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int Dump(const char* path) {
    CThreatList list;
    LoadOutcome outcome;
    const int count = LoadThreatDatabase(path, list, &outcome);
    if (count < 0) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", path);
        return 1;
    }
    if (!outcome.parsed) {
        std::printf("parse error: %s\n", outcome.parseError.c_str());
        return 2;
    }
    std::printf("count %d\n", count);
    tools::DumpList(list, false);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: dbtool scramble IN OUT\n"
                 "       dbtool unscramble IN OUT\n"
                 "       dbtool dump DB\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if ((command == "scramble" || command == "unscramble") && argc == 4) return Scramble(argv[2], argv[3]);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Usage();
}
