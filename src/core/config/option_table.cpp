/*
 * Turns the option table into an array of rows and moves values between each row's variable and
 * its start value, an IniFile or the options window. A row holds the address of its variable in a
 * variant, so the functions visit that pointer and let its type choose the conversion. They change
 * the shared option variables directly. Rows have to be read in table order, because the default
 * of a backup folder is built from the catalogue folder read before it.
 */
#include "core/config/option_table.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "platform/user_folders.h"

namespace sorvinex {

namespace {

// The row fields arrive as designated initializers, so a table entry must name them in the order
// in which OptionRow declares them.
#define SORVINEX_OPTION_ROW(VAR, TYPE, VALUE, ...) \
    OptionRow{.variable = &VAR, .name = #VAR, .value = option_default::VAR, __VA_ARGS__},
const OptionRow kRows[] = {SORVINEX_OPTION_TABLE(SORVINEX_OPTION_ROW)};
#undef SORVINEX_OPTION_ROW

std::string flag(bool b) {
    return b ? "1" : "0";
}

template <class V>
using Target = std::remove_pointer_t<V>;

// Sets an option variable; a value of another kind than the variable is a table error.
template <class T>
void assign(const OptionVariable& variable, const T& value) {
    // The visitor is compiled for every pairing of variable and value type, so a mismatch in the
    // table still compiles and ends in abort when that row is assigned.
    std::visit(
        [&value](auto* v) {
            using V = Target<decltype(v)>;
            if constexpr (std::is_same_v<V, std::atomic<bool>> && std::is_same_v<T, bool>)
                v->store(value);
            else if constexpr (std::is_same_v<V, std::string> && std::is_same_v<T, const char*>)
                *v = value;
            else if constexpr (std::is_same_v<V, T>)
                *v = value;
            else
                std::abort();
        },
        variable);
}

}  // namespace

std::span<const OptionRow> optionTable() {
    return kRows;
}

const OptionRow& optionRow(OptionVariable variable) {
    for (const OptionRow& row : kRows) {
        // Two variants are equal when they hold the same pointer type and the same address, so
        // this finds the variable itself and not one with an equal value.
        if (row.variable == variable)
            return row;
    }
    // Every option variable is declared through the table.
    std::abort();
}

std::string backupFolderBeside(const std::string& catalogueFolder) {
    return catalogueFolder + platform::kPathDelim + "backups";
}

std::string backupFolderFor(const OptionRow& row, const std::string& catalogueFolder) {
    // The automatic backups keep a folder of their own, so their rotation and the manual
    // backups never share one by default.
    if (row.variable == OptionVariable(&OptAutoBackupPath))
        return backupFolderBeside(catalogueFolder) + platform::kPathDelim + "auto";
    return backupFolderBeside(catalogueFolder);
}

void resetOption(const OptionRow& row) {
    // A start value of const char* reaches assign with that type and is copied into the variable's
    // std::string there.
    std::visit([&row](const auto& value) { assign(row.variable, value); }, row.value);
}

void readOption(const OptionRow& row, const IniFile& ini) {
    // With "SearchFolder=1" and "SearchFolders=0" in the file the variable is first set to true
    // and then to false. With neither key there, nothing is assigned, not even the start value.
    if (row.flags & ofKeepWhenMissing) {
        for (const char* key : {row.olderKey, row.key}) {
            if (key && ini.valueExists(row.section, key))
                assign(row.variable, ini.readBool(row.section, key, true));
        }
        return;
    }
    // The variable's type picks the reader. std::get throws when the row's start value is of
    // another kind than its variable.
    std::visit(
        [&](auto* v) {
            using V = Target<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                // The catalogue folder comes earlier in the table, so here it is as read;
                // without one the standard folder is used.
                *v = ini.readString(
                    row.section, row.key,
                    (row.flags & ofBesideCatalogues)
                        ? backupFolderFor(
                              row, OptPfadDatenbank.empty() ? standardDataPath() : OptPfadDatenbank)
                        : std::string(std::get<const char*>(row.value)));
            } else if constexpr (std::is_same_v<V, int>) {
                *v = ini.readInteger(row.section, row.key, std::get<int>(row.value));
            } else {
                // Plain and atomic booleans both come here; assign stores into either.
                assign(row.variable, ini.readBool(row.section, row.key, std::get<bool>(row.value)));
            }
        },
        row.variable);
}

void writeOption(const OptionRow& row, IniFile& ini) {
    // Call this for stored rows only: a row without a key has null pointers for section and key,
    // and those must not become string views.
    std::visit(
        [&](auto* v) {
            using V = Target<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
                ini.writeString(row.section, row.key, *v);
            else if constexpr (std::is_same_v<V, int>)
                ini.writeInteger(row.section, row.key, *v);
            else if constexpr (std::is_same_v<V, bool>)
                ini.writeBool(row.section, row.key, *v);
            else
                ini.writeBool(row.section, row.key, v->load());
        },
        row.variable);
}

std::string optionText(const OptionRow& row) {
    return std::visit(
        [](auto* v) -> std::string {
            using V = Target<decltype(v)>;
            if constexpr (std::is_same_v<V, std::atomic<bool>>)
                return flag(v->load());
            else if constexpr (std::is_same_v<V, bool>)
                return flag(*v);
            else if constexpr (std::is_same_v<V, int>)
                return std::to_string(*v);
            else
                return *v;
        },
        row.variable);
}

void copyOptionFromWindow(const OptionRow& row, const OptionsWindowValues& window) {
    std::visit(
        [&](auto field) {
            using F = decltype(field);
            if constexpr (std::is_same_v<F, std::monostate>) {
                return;
            } else {
                const auto& value = window.*field;
                // For OptMaxBackups with the range 1 to 14, a stored 0 clamps to 1. A window value
                // of 1 then leaves the 0 in place, while a 5 differs from the clamped value and is
                // assigned. The range must have minimum <= maximum, as std::clamp requires.
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, int>) {
                    // The window cannot show such a value, so showing it is no choice.
                    if ((row.flags & ofKeepOutsideRange) &&
                        value ==
                            std::clamp(*std::get<int*>(row.variable), row.minimum, row.maximum))
                        return;
                }
                assign(row.variable, value);
            }
        },
        row.window);
}

}  // namespace sorvinex
