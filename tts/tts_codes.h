// The layer's own error codes (left in the thread's last-error value).
#pragma once

inline constexpr long TERR_WRONGOLE = 25500;
inline constexpr long TERR_OLEINITFAILED = 25501;
inline constexpr long TERR_TTSENUM = 25502;
inline constexpr long TERR_TTSFIND = 25503;
inline constexpr long TERR_TTSCOCREATE = 25504;
inline constexpr long TERR_TTSSELECT = 25505;
inline constexpr long TERR_NOMODES = 25506;
inline constexpr long TERR_NOTENOUGHMEMORY = 25507;
inline constexpr long TERR_NOSUCHMODE = 25508;
inline constexpr long TERR_BADPARAMETER = 25509;
inline constexpr long TERR_BADDEVICETYPE = 25510;
inline constexpr long TERR_BADDEVICEHANDLE = 25511;
inline constexpr long TERR_CREATEMMAUDIO = 25512;
inline constexpr long TERR_ASSIGNMMAUDIO = 25513;
inline constexpr long TERR_CREATETTS = 25514;
inline constexpr long TERR_BUSY = 25515;
inline constexpr long TERR_CREATETTSFIND = 25516;
inline constexpr long TERR_TOOLONG = 25517;
inline constexpr long TERR_NOSUCHINTERFACE = 25518;
// TTSSpeakFile's own failure, replaced by the underlying code before it returns.
inline constexpr long TERR_SPEAKFILE = 25520;
inline constexpr long TERR_REGISTERSINK = 25521;
