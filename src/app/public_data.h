#pragma once
// The client's fixed settings and the small helpers that the start-up,
// update, login and main windows share.
#include <optional>
#include <string>
#include <string_view>

#include "build_config.h"
#include "platform/app.h"
#include "platform/file_service.h"

namespace brek {

inline constexpr std::string_view GameTitle = "Brekmoor";
inline constexpr std::string_view ClientCaption = "Brekmoor客户端";  // GameTitle + "客户端"
inline constexpr std::string_view GameCode = "brek2";
inline constexpr std::string_view MessageTitle = "提示";

inline constexpr std::string_view StaticHost = BREKMOOR_STATIC_HOST;
inline constexpr std::string_view GameHost = BREKMOOR_GAME_HOST;
inline constexpr std::string_view PortalHost = BREKMOOR_PORTAL_HOST;

inline constexpr std::string_view UpdateManifestURL =
    "http://" BREKMOOR_STATIC_HOST "/gamehome/brek2/update.txt";
inline constexpr std::string_view LoginPageURL = "http://" BREKMOOR_GAME_HOST "/micro/";
inline constexpr std::string_view GameSiteURL = "http://" BREKMOOR_GAME_HOST "/";
inline constexpr std::string_view PortalURL = "http://" BREKMOOR_PORTAL_HOST "/";

// Public key (minisign form) that signs the update manifest.
inline constexpr std::string_view UpdatePublicKey = BREKMOOR_UPDATE_PUBKEY;

// Resource ids the client carries.
inline constexpr int kLoginBackgroundPng = 101;
inline constexpr int kSplashPng = 102;
inline constexpr int kIconResource = 101;
inline constexpr int kUpdaterResource = 101;

// The system's temporary folder, always ending in exactly one separator.
// Computed afresh on every call. Nothing when the system reports no folder
// (a line goes to the event log).
std::optional<std::string> TempFolder(plat::App& app);

// Writes the program's resource (type, id) to path so that the file holds
// exactly the resource's bytes. A missing resource or an unwritable target
// leaves any existing file as it was, logs one line and returns false.
bool SaveResourceToFile(plat::App& app, plat::FileService& files, int id, std::string_view type,
                        const std::string& path);

// The event log's lines for a picture resource (type "PNG" or "BITMAP") that
// the program does not carry or that does not decode, as the code at `where`
// reports it; detail, when there is one, says why.
void LogMissingPicture(plat::App& app, std::string_view where, std::string_view type, int id);
void LogUndecodablePicture(plat::App& app, std::string_view where, std::string_view type, int id,
                           std::string_view detail = {});

}  // namespace brek
