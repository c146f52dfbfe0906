// The subsystems and subcodes of the errors the storage layer raises, one table per subsystem.
// A number means something only together with its subsystem: 1010 is a read error of a driver but
// an illegal alias of the commands.
#pragma once

#include <string_view>

namespace db::sub {

// The table drivers ("DBF", "DBFFPT", "DBFNTX"; the error carries the table's driver name), the
// key index included.
namespace driver {
inline constexpr int kOpen = 1001, kCreate = 1004, kIndexCreate = 1006, kRead = 1010, kWrite = 1011,
                     kCorruption = 1012, kDataType = 1020,
                     kTooWide = 1021,  // a value that does not fit its field, a header too long
    kLockRequired = 1022, kExclusive = 1023, kReadOnly = 1025,
                     kKey = 1026,  // an index key that is not a text, or empty
    kTempCreate = 1060, kTempWrite = 1061, kTempRead = 1062, kNotIndexed = 1201;
inline constexpr std::string_view kIndexSubsystem = "DBFNTX";
}  // namespace driver

// The commands of the work areas.
namespace cmd {
inline constexpr std::string_view kSubsystem = "DBCMD";
inline constexpr int kSeekValue = 1001, kFileName = 1005, kIndexArguments = 1006,
                     kIllegalAlias = 1010, kAliasInUse = 1011, kStructure = 1014, kDriver = 1015,
                     kNoWorkarea = 2001, kEvalArguments = 2019;
}  // namespace cmd

// Names the program uses that do not exist.
namespace base {
inline constexpr std::string_view kSubsystem = "BASE";
inline constexpr int kNoAlias = 1002, kNoVariable = 1003;
}  // namespace base

// The fixed-width text driver.
namespace sdf {
inline constexpr std::string_view kSubsystem = "SDF";
inline constexpr int kOpen = 1001, kRead = 1010;
}  // namespace sdf

}  // namespace db::sub
