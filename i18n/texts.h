#pragma once

#include <QString>

namespace vantora {

// Keys of the language-dependent texts, in alphabetical order.
enum TextKey : int {
    TextAboutText,
    TextAboutTitle,
    TextAdd,
    TextAddress,
    TextAddressInvalid,
    TextAddressTip,
    TextAddTip,
    TextAgcTip,
    TextAlignmentBest,
    TextAlignmentBestNone,
    TextAlignmentClose,
    TextAlignmentDbNotAvailable,
    TextAlignmentExport,
    TextAlignmentExported,
    TextAlignmentExportFailed,
    TextAlignmentExportTitle,
    TextAlignmentFullScreen,
    TextAlignmentGraph,
    TextAlignmentLocked,
    TextAlignmentMarker,
    TextAlignmentNoAnswer,
    TextAlignmentNoLock,
    TextAlignmentNoService,
    TextAlignmentNotMeasuring,
    TextAlignmentResetBest,
    TextAlignmentView,
    TextAntennaGainTip,
    TextBerTip,
    TextBouquetItems,
    TextBouquets,
    TextBouquetXmlFaulty,
    TextBoxinfo,
    TextChooseEntry,
    TextClean,
    TextCleanTip,
    TextConnect,
    TextConnectingTo,
    TextConnectionTimeout,
    TextConnectTip,
    TextCurrentChannel,
    TextDelete,
    TextDeviceData,
    TextDeviceList,
    TextDeviceListEmpty,
    TextDisabled,
    TextDonate,
    TextEdit,
    TextEditTip,
    TextEnabled,
    TextEnigmaReload,
    TextError401,
    TextError403,
    TextFieldsEmpty,
    TextGeneral,
    TextHotkeys1,
    TextHotkeys2,
    TextHttpsTip,
    TextInformation,
    TextLanguage,
    TextLicense,
    TextLicenseText,
    TextLoad,
    TextLoadingBouquets,
    TextMenuAudio,
    TextMenuCommands,
    TextMenuInfo,
    TextMenuOptions,
    TextMenuPower,
    TextMenuUpdate,
    TextMenuVolume,
    TextMoveDownTip,
    TextMoveUpTip,
    TextName,
    TextNameExists,
    TextNameTip,
    TextNetworkInitFailed,
    TextNewVersion,
    TextNoAnswerRetrying,
    TextNotReachable,
    TextPassword,
    TextPasswordTip,
    TextPlaybackMode,
    TextPowerOn,
    TextReboot,
    TextReconnect,
    TextSave,
    TextSearchVlcTip,
    TextSendCommand,
    TextSettings,
    TextSettingsNotSaved,
    TextSettingsUnreadable,
    TextShutdown,
    TextShutdownQuestion,
    TextShowPassword,
    TextShowPasswordTip,
    TextSignal,
    TextSingleTuner,
    TextSingleTunerTip,
    TextSnrTip,
    TextSpeak,
    TextSpeakAutostart,
    TextSpeakPause,
    TextSpeakPauseTip,
    TextSpeechMute,
    TextSslRequired,
    TextStandby,
    TextStandbyPleaseSwitchOn,
    TextStandbySwitchOnQuestion,
    TextStartingVlc,
    TextStop,
    TextStreaming,
    TextStreamingTip,
    TextStreamPort,
    TextStreamPortTip,
    TextTimeout,
    TextTimeoutTip,
    TextUpdateServerUnavailable,
    TextUpToDate,
    TextUser,
    TextUserTip,
    TextValueAge,
    TextVlcPath,
    TextVlcSettingsMissing,
    TextVolumeMute,
    TextWaitingFor,
    TextWebinterface,
    TextWebPort,
    TextZap,
    TextZapTip,
    TextKeyCount
};

// The four language names, used as they stand in the settings file, the
// language menu and the status bar.
inline constexpr const char* LanguageNames[] = { "Deutsch", "English", "Spanish", "Turkish" };

// The current wording of `key`. Safe from any thread: the current language is
// switched atomically between four immutable tables.
QString Text(TextKey key);

// Fills the table with the wording of `language` (one of the four names) and
// makes it the current language. Any other name changes nothing.
void LoadTexts(const QString& language);

// Name of the current language.
QString CurrentLanguage();

// True when `language` is exactly one of the four names.
bool IsKnownLanguage(const QString& language);

// The language after `language` in the cycle Deutsch, English, Spanish,
// Turkish, Deutsch; empty when `language` is none of the four names.
QString NextLanguage(const QString& language);

} // namespace vantora
