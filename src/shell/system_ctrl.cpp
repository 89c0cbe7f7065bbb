// System settings file and name-list cache.
#include "shell/system_ctrl.hpp"

#include "base/file_io.hpp"
#include "base/tagged_stream.hpp"
#include "shell/name_list.hpp"
#include "shell/program_folder.hpp"

#include <system_error>

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

// Item tags of SYSENV.KSV; encodeSystemSettings writes them in this order, and
// decodeSystemSettings accepts them in any order.
constexpr std::uint16_t kTagDataFolder = 737;
constexpr std::uint16_t kTagResize = 738;
constexpr std::uint16_t kTagInchInput = 739;
constexpr std::uint16_t kTagTreeDisplay = 740;
constexpr std::uint16_t kTagCursorAndGrid = 741;
constexpr std::uint16_t kTagAlwaysCalculate = 742;

// Item 737: the flag and the folder are taken only for a folder of 1..1023 bytes without NUL;
// a longer count, or one running past the item, leaves both fields alone.
void readDataFolder(std::string_view data, SystemSettings &settings)
{
    base::ItemView view(data);
    const auto use = view.u8();
    const auto length = view.u16();
    // ok() is checked once after both reads, before either result is used; a count of 1024 is
    // refused and leaves both fields as they were, while a count of 0 passes here and is refused
    // below.
    if (!view.ok() || *length > kMaxDataFolderBytes)
        return;
    const auto folder = view.bytes(*length);
    // A folder containing a NUL byte or of zero length is refused, and useDataFolder stays
    // unchanged as well, since the two fields are only ever assigned together.
    if (!folder || folder->find('\0') != std::string_view::npos || folder->empty())
        return;
    settings.useDataFolder = *use;
    settings.dataFolder = std::string(*folder);
}

} // namespace

SystemSettings decodeSystemSettings(std::string_view bytes)
{
    SystemSettings settings;
    base::TaggedReader reader(bytes);
    // Items are handled in file order, so a tag that appears twice ends with the values of its
    // last well-formed copy.
    while (const auto item = reader.next()) {
        const std::string_view data = item->data;
        // An item shorter than its fields is skipped; extra bytes after them are ignored.
        switch (item->tag) {
        case kTagDataFolder:
            readDataFolder(data, settings);
            break;
        case kTagResize:
            if (data.size() >= 2) {
                // Flag bytes are copied without range checks, so a stored 2 stays 2; dialogFolder
                // treats only 1 as on.
                settings.allowColumnWidthChange = static_cast<std::uint8_t>(data[0]);
                settings.allowRowHeightChange = static_cast<std::uint8_t>(data[1]);
            }
            break;
        case kTagInchInput:
            if (data.size() >= 1)
                settings.inchInput = static_cast<std::uint8_t>(data[0]);
            break;
        case kTagTreeDisplay:
            if (data.size() >= 1)
                settings.useTreeDisplayColumn = static_cast<std::uint8_t>(data[0]);
            break;
        case kTagCursorAndGrid:
            if (data.size() >= 2) {
                settings.cycleCellCursor = static_cast<std::uint8_t>(data[0]);
                settings.gridLinesOnLayoutSheets = static_cast<std::uint8_t>(data[1]);
            }
            break;
        case kTagAlwaysCalculate:
            if (data.size() >= 1)
                settings.alwaysCalculate = static_cast<std::uint8_t>(data[0]);
            break;
        default:
            break; // written by a later version: skipped by its length
        }
    }
    return settings;
}

std::string encodeSystemSettings(const SystemSettings &settings)
{
    // A 1500-byte folder is written with length 0 and no bytes; decoding refuses the empty folder,
    // so both dataFolder and useDataFolder keep their defaults (empty and 0). The u16 cast below
    // never truncates, since 1023 fits.
    const std::string_view folder = settings.dataFolder.size() <= kMaxDataFolderBytes
            ? std::string_view(settings.dataFolder)
            : std::string_view();
    base::TaggedWriter writer;
    // Every item is far below the item limit, so add() cannot fail here.
    (void)writer.add(kTagDataFolder,
            base::ItemData()
                    .u8(settings.useDataFolder)
                    .u16(static_cast<std::uint16_t>(folder.size()))
                    .bytes(folder));
    (void)writer.add(kTagResize,
            base::ItemData().u8(settings.allowColumnWidthChange).u8(settings.allowRowHeightChange));
    (void)writer.add(kTagInchInput, base::ItemData().u8(settings.inchInput));
    (void)writer.add(kTagTreeDisplay, base::ItemData().u8(settings.useTreeDisplayColumn));
    (void)writer.add(kTagCursorAndGrid,
            base::ItemData().u8(settings.cycleCellCursor).u8(settings.gridLinesOnLayoutSheets));
    (void)writer.add(kTagAlwaysCalculate, base::ItemData().u8(settings.alwaysCalculate));
    return writer.finish();
}

fs::path SystemCtrl::settingsFilePath() const
{
    // An empty path signals that there is no program folder; load and save test the folder
    // themselves before calling this.
    if (m_programFolder.empty())
        return {};
    return m_programFolder / kMasterFolder / kSystemSettingsFileName;
}

void SystemCtrl::load()
{
    // The reset comes first so that a missing folder, a missing file or a failed read leaves the
    // defaults rather than earlier values.
    m_settings = SystemSettings();
    if (m_programFolder.empty())
        return;
    const auto bytes = base::readFileLimited(settingsFilePath(), kMaxSystemSettingsFileBytes);
    if (bytes)
        loadFromBytes(*bytes);
}

base::Status SystemCtrl::save() const
{
    // The error text can only name the relative path, since no absolute one exists without a
    // program folder.
    if (m_programFolder.empty())
        return base::Error { std::string(kMasterFolder) + "/" + kSystemSettingsFileName
            + ": no program folder" };
    return base::atomicReplace(settingsFilePath(), encodeSystemSettings(m_settings));
}

fs::path SystemCtrl::dialogFolder(const fs::path &lastFolder) const
{
    // Only the byte value 1 enables the data folder; with flag 1 and an empty folder, lastFolder
    // is used.
    if (m_settings.useDataFolder == 1 && !m_settings.dataFolder.empty())
        return fs::path(m_settings.dataFolder);
    return lastFolder;
}

void SystemCtrl::fillNameList(int kind, std::vector<std::string> *box)
{
    // Without a program folder only the box is emptied; the cache keeps whatever kind and names it
    // held.
    if (m_programFolder.empty()) {
        if (box)
            box->clear();
        return;
    }
    const std::optional<std::string> fileName = nameListFileName(kind);
    // A kind without a file returns before the cache test, leaving both the cache and *box
    // untouched.
    if (!fileName)
        return;
    // m_cachedKind starts at kNoList (255), which no file kind equals, so the first call always
    // reads; kinds 12, 12 read once, while 12, 13, 12 read three times.
    if (kind != m_cachedKind) {
        m_cachedKind = kind;
        // Cleared before the read so that a missing, unreadable or over-16-MiB file leaves an
        // empty list cached under the new kind; it is not read again until the kind changes or
        // forgetNameList runs.
        m_cachedNames.clear();
        const auto bytes = base::readFileLimited(
                m_programFolder / kMasterFolder / *fileName, kMaxNameListFileBytes);
        if (bytes)
            m_cachedNames = parseNameList(*bytes);
    }
    if (box)
        *box = m_cachedNames;
}

base::Status SystemCtrl::saveNameList(int kind, const std::vector<std::string> &names) const
{
    // The kind is checked before the folder, so a kind without a file returns success even when
    // there is no program folder.
    const std::optional<std::string> fileName = nameListFileName(kind);
    if (!fileName)
        return {};
    if (m_programFolder.empty())
        return base::Error { std::string(kMasterFolder) + "/" + *fileName + ": no program folder" };
    // The names are written exactly as given, with no cleaning or deduplication here; the cache is
    // left as it was, so forgetNameList is needed for the next fillNameList to see the new file.
    return base::atomicReplace(m_programFolder / kMasterFolder / *fileName, formatNameList(names));
}

void SystemCtrl::forgetNameList()
{
    // kNoList matches no list kind, so the next fillNameList rereads the file for whatever kind it
    // is given.
    m_cachedKind = kNoList;
    m_cachedNames.clear();
}

} // namespace kesta::shell
