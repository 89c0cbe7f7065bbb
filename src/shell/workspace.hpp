// Work folders below EXTRACT: naming, removal, and the clean-up of folders left by a run that
// ended abnormally. A work folder is a real folder directly in our EXTRACT whose name ends in
// ".FDR" (any case); nothing here follows a symbolic link or changes the working directory.
#pragma once

#include "base/clock.hpp"

#include <filesystem>
#include <string_view>

namespace kesta::shell {

class Workspace
{
public:
    // How many recovered work folders RECOVER keeps.
    static constexpr int kRecoverKeep = 10;

    explicit Workspace(std::filesystem::path programFolder);

    const std::filesystem::path &programFolder() const { return m_programFolder; }
    std::filesystem::path extractFolder() const;
    std::filesystem::path recoverFolder() const;

    // The last number used for a work folder in this run (0 before the first).
    int workFolderCounter() const { return m_workFolderCounter; }

    // EXTRACT/<stem><n>.FDR with n the next counter value for which no entry of that name
    // exists (file, folder, link or broken link). Numbers are never reused within a run.
    // stem is the document's file name without extension (UTF-8).
    std::filesystem::path makeWorkFolderPath(std::string_view stem);

    // Deletes the files directly in a work folder, then the folder when it is then empty.
    // Refuses (false, nothing touched) anything but a real folder directly in our EXTRACT
    // named *.FDR. True when the folder is gone afterwards.
    bool removeWorkFolder(const std::filesystem::path &folder);

    // Start-up clean-up of EXTRACT. A left-over work folder holding KESTAINFO.KSZ (a document
    // that may be recoverable) moves to RECOVER/<yyyyMMdd-HHmmss>-<name> with the time from
    // the clock ("-2", "-3", ... before ".FDR" on a clash), and RECOVER keeps only the
    // kRecoverKeep greatest such names. Other work folders go through removeWorkFolder.
    // Files and links named *.FDR are left alone. Silent on every failure.
    void cleanWorkFolders(const base::Clock &clock);

private:
    std::filesystem::path m_programFolder;
    int m_workFolderCounter = 0;
};

// Deletes every non-folder entry directly in the folder (a link is deleted, never followed);
// sub-folders and their content are left alone. A folder that is itself a link is refused.
// Returns false when the folder cannot be opened or an entry cannot be deleted.
bool deleteFolderFiles(const std::filesystem::path &folder);

// True when the file does not exist or can be opened for reading.
bool fileIsAccessible(const std::filesystem::path &path);

} // namespace kesta::shell
