#pragma once
// Every command identifier of the menus, accelerators, tool bars and result windows, by name.
// The menu resource, the routing table, the entries, the automation and the tests use these
// names; no other file spells a command number. Automation scripts may name a command
// ("command CreatePatient") or give its number.

#include <cstdint>
#include <optional>
#include <string_view>

// X(name, identifier) for every command.
#define ZEL_COMMAND_IDENTIFIERS(X)                                                          \
    /* Patient menu. */                                                                     \
    X(CreatePatient, 40004)                                                                 \
    X(OpenPatient, 40003)                                                                   \
    X(ModifyPatient, 40230)                                                                 \
    X(ClosePatient, 40233)                                                                  \
    X(Comment, 40326)                                                                       \
    X(MoreInfo, 40328)                                                                      \
    X(PatientIgnored, 40327) /* no menu item; the patient entry ignores it */               \
    X(Export, 40316)                                                                        \
    X(DeletePatient, 40231)                                                                 \
    X(PrintFile, 40162)                                                                     \
    X(PrintSetup, 40267)                                                                    \
    X(PrintFilesSetup, 40343)                                                               \
    X(SelectDatabase, 40100)                                                                \
    X(CompactDatabase, 40232)                                                               \
    X(Quit, 40005)                                                                          \
    /* Video menu and the video calibration tool bar. */                                    \
    X(VideoNew, 40064)                                                                      \
    X(VideoCalibration, 40007)                                                              \
    X(VideoGoggles, 40048)                                                                  \
    X(VideoFreeField, 40049)                                                                \
    X(VideoHelmet, 40050)                                                                   \
    X(VideoRight, 40061)                                                                    \
    X(VideoLeft, 40062)                                                                     \
    X(VideoGain, 40012)                                                                     \
    X(VideoThreshold, 40013)                                                                \
    X(VideoAutoThreshold, 40014)                                                            \
    X(VideoDefaults, 40015)                                                                 \
    X(VideoSaveClose, 40018)                                                                \
    X(VideoOffset, 40019)                                                                   \
    X(VideoCloseNoSave, 40022)                                                              \
    X(VideoBinaryView, 40032)                                                               \
    X(VideoThreeBandView, 40033)                                                            \
    X(VideoAutoBox, 40137)                                                                  \
    X(VideoDiameter, 40268)                                                                 \
    X(VideoValley, 40344)                                                                   \
    /* Calibrage menu and the calibration tool bars. */                                     \
    X(CalibNew, 40060)                                                                      \
    X(CalibStart, 40073)                                                                    \
    X(CalibGoggles, 40068)                                                                  \
    X(CalibFreeField, 40069)                                                                \
    X(CalibHelmet, 40070)                                                                   \
    X(CalibRight, 40071)                                                                    \
    X(CalibLeft, 40072)                                                                     \
    X(Horizontal, 40074)                                                                    \
    X(Vertical, 40075)                                                                      \
    X(Device0, 40079)                                                                       \
    X(Device1, 40077)                                                                       \
    X(Device2, 40078)                                                                       \
    X(Device3, 40076)                                                                       \
    X(CalibRecord, 40195)                                                                   \
    X(CalibStop, 40196)                                                                     \
    X(CalibReserved, 40197) /* in the calibration range, without function */                \
    X(CalibAccept, 40198)                                                                   \
    X(CalibDiscard, 40199)                                                                  \
    /* Saccade. */                                                                          \
    X(SaccadeNew, 40236)                                                                    \
    X(SaccadeOpen, 40237)                                                                   \
    X(SaccadeSlot0, 40285) /* to 40289 */                                                   \
    X(SaccadeRecord, 40290)                                                                 \
    X(SaccadeStop, 40291)                                                                   \
    X(SaccadeRejectUp, 40292)                                                               \
    X(SaccadeWindow, 40309)                                                                 \
    X(SaccadeTextAndTrace, 40311)                                                           \
    X(SaccadeTraceOnly, 40312)                                                              \
    X(SaccadeTolerance, 40314)                                                              \
    /* Pursuit. */                                                                          \
    X(PursuitNew, 40026)                                                                    \
    X(PursuitOpen, 40080)                                                                   \
    X(PursuitRecord, 40201)                                                                 \
    X(PursuitStop, 40202)                                                                   \
    X(PursuitRejectUp, 40229)                                                               \
    X(PursuitSlot0, 40272) /* to 40276 */                                                   \
    X(PursuitWindow, 40277)                                                                 \
    /* Menus without function. */                                                           \
    X(OptoNew, 40238)                                                                       \
    X(OptoOpen, 40241)                                                                      \
    X(HalmagyiNew, 40239)                                                                   \
    X(HalmagyiOpen, 40242)                                                                  \
    X(GazeNew, 40325)                                                                       \
    X(GazeOpen, 40235)                                                                      \
    /* Spontaneous and positional. */                                                       \
    X(SpontaneousNew, 40205)                                                                \
    X(SpontaneousOpen, 40206)                                                               \
    X(SpontaneousRecord, 40207)                                                             \
    X(SpontaneousStop, 40208)                                                               \
    X(SpontaneousRejectUp, 40209)                                                           \
    X(SpontaneousNoteMark, 40210)                                                           \
    X(SpontaneousSlot0, 40211) /* to 40215 */                                               \
    X(SpontaneousLast, 40215)                                                               \
    /* Pendular: the slots are 40220 to 40223, then 40226. */                               \
    X(PendularNew, 40218)                                                                   \
    X(PendularOpen, 40219)                                                                  \
    X(PendularSlot0, 40220)                                                                 \
    X(PendularSlot3, 40223)                                                                 \
    X(PendularRejectUp, 40224)                                                              \
    X(PendularNoteMark, 40225)                                                              \
    X(PendularSlot4, 40226)                                                                 \
    X(PendularRecord, 40227)                                                                \
    X(PendularStop, 40228)                                                                  \
    X(PendularFixation, 40245)                                                              \
    /* Caloric: the slots are 101 to 105. */                                                \
    X(CaloricNew, 40090)                                                                    \
    X(CaloricOpen, 40093)                                                                   \
    X(CaloricRecord, 40200)                                                                 \
    X(CaloricNoteMark, 40204)                                                               \
    X(CaloricSlot0, 101)                                                                    \
    X(CaloricRejectUp, 106)                                                                 \
    X(CaloricStop, 115)                                                                     \
    /* Result windows: their own menus, handled by the window itself. */                    \
    X(TimeZoom25, 40102)                                                                    \
    X(TimeZoom50, 40103)                                                                    \
    X(TimeZoom100, 40104)                                                                   \
    X(TimeZoom200, 40105)                                                                   \
    X(TimeZoomFit, 40116)                                                                   \
    X(PositionZoom1, 40107)                                                                 \
    X(PositionZoom2, 40117)                                                                 \
    X(PositionZoom4, 40108)                                                                 \
    X(PositionZoom8, 40118)                                                                 \
    X(PositionZoom10, 40109)                                                                \
    X(PositionZoom20, 40110)                                                                \
    X(PositionZoom50, 40111)                                                                \
    X(PositionZoomFit, 40115)                                                               \
    X(ZoomFit, 40119)                                                                       \
    X(Zoom25, 40122)                                                                        \
    X(Zoom50, 40123)                                                                        \
    X(Zoom100, 40125)                                                                       \
    X(Zoom150, 40126)                                                                       \
    X(Zoom200, 40127)                                                                       \
    X(ResultTolerance, 40129)                                                               \
    X(ResultParameters, 40160)                                                              \
    X(ResultPrint, 40163)                                                                   \
    X(ResultRemoveZones, 40166)                                                             \
    X(ResultHelp, 40171)                                                                    \
    /* The pursuit's result windows: gain factor, cloud scale, eye velocity zoom and the */ \
    /* fast-phase option. */                                                                \
    X(PursuitGain075, 40460)                                                                \
    X(PursuitGain085, 40461)                                                                \
    X(PursuitGain100, 40462)                                                                \
    X(PursuitGain125, 40463)                                                                \
    X(PursuitGain150, 40464)                                                                \
    X(PursuitScale40, 40465)                                                                \
    X(PursuitScale50, 40466)                                                                \
    X(PursuitScale60, 40467)                                                                \
    X(PursuitScale70, 40468)                                                                \
    X(PursuitScale80, 40469)                                                                \
    X(PursuitScale100, 40470)                                                               \
    X(PursuitScale120, 40471)                                                               \
    X(PursuitVelocityZoom5, 40472)                                                          \
    X(PursuitVelocityZoom10, 40473)                                                         \
    X(PursuitVelocityZoom20, 40474)                                                         \
    X(PursuitVelocityZoom50, 40475)                                                         \
    X(PursuitTruncateYes, 40476)                                                            \
    X(PursuitTruncateNo, 40477)                                                             \
    /* Outils. */                                                                           \
    X(ChairCalibration, 40246)                                                              \
    X(Console, 40340)                                                                       \
    /* Fenêtre. */                                                                         \
    X(InfoToggle, 40330)                                                                    \
    X(InfoDockLeft, 40331)                                                                  \
    X(InfoDockBottom, 40332)                                                                \
    X(InfoRefresh, 40342)                                                                   \
    X(TileHorizontal, 40132)                                                                \
    X(TileVertical, 40133)                                                                  \
    X(MinimiseAll, 40134)                                                                   \
    X(Tile, 40135)                                                                          \
    X(RestoreAll, 40136)                                                                    \
    /* ? */                                                                                 \
    X(Help, 40168)                                                                          \
    X(HelpOnHelp, 40169)                                                                    \
    X(About, 40082)

namespace zel::core {

enum CommandIdentifier : std::uint32_t {
#define ZEL_COMMAND_ENUMERATOR(name, id) kCmd##name = id,
    ZEL_COMMAND_IDENTIFIERS(ZEL_COMMAND_ENUMERATOR)
#undef ZEL_COMMAND_ENUMERATOR
};

// The name without "kCmd" ("CreatePatient"), or empty text for an unknown identifier.
std::string_view CommandName(std::uint32_t id);
// The identifier of a name, without "kCmd"; nothing when no command has it.
std::optional<std::uint32_t> CommandByName(std::string_view name);

}  // namespace zel::core
