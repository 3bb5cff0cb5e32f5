// Loading a library by file name and binding one of its entries, on the
// sound library that lies beside this test program in bin/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/LibraryLoading.h"
#include "platform/PlayWave.h"
#include "platform/ProgramFile.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

std::string BinFolder() {
    return std::filesystem::path(ProgramFilePath()).parent_path();
}

TEST(LibraryTest, FindLibraryEntry) {
    const std::string library = BinFolder() + "/" + kWaveLibraryFile;
    const struct {
        int line;
        std::string file;
        const char* entry;
        bool found;
    } rows[] = {
        ROW(library, "PlaySoundA", true),
        ROW(library, "waveOutGetNumDevs", true),
        ROW(library, "NoSuchEntry", false),
        ROW(BinFolder() + "/no-such-library.so", "PlaySoundA", false),
        ROW(BinFolder() + "/Sounds/pff.Wav", "PlaySoundA", false),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.file + " " + row.entry);
        LibraryHandle handle = &handle;
        void* entry = FindLibraryEntry(row.file, row.entry, &handle);
        EXPECT_EQ(entry != nullptr, row.found);
        EXPECT_EQ(handle != nullptr, row.found);
        EXPECT_EQ(FindLibraryEntry(row.file, row.entry) != nullptr, row.found);
        FreeLibraryFile(handle);
    }
}

}  // namespace
}  // namespace evalcalc
