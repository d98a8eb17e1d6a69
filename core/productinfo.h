#pragma once
#include <QString>

// Who makes the program and where its outside links lead: one place for the About
// windows, the DCF files and the update check.
namespace ProductInfo {

// The maker's company name, as written into DCF files and the About windows.
inline QString companyName() { return QStringLiteral("Vorin Drive Technology Co., Ltd."); }
inline QString companyNameChinese() { return QStringLiteral("沃林驱动技术有限公司"); }
inline QString copyrightYear() { return QStringLiteral("2026"); }
// The short form for one-line notices.
inline QString shortCompanyName() { return QStringLiteral("Vorin Drive"); }

// Outside addresses.
inline QString homePageUrl() { return QStringLiteral("https://www.example.com/"); }
inline QString softwareDownloadUrl() { return QStringLiteral("https://www.example.com/download/software/"); }
inline QString driverShareUrl()
{
    return QStringLiteral("https://pan.example.com/s/1VorinTune3DrvShare0001?pwd=v3dr#list/path=%2F");
}
inline QString lgplUrl() { return QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"); }
inline QString qtLicensingUrl() { return QStringLiteral("https://www.qt.io/licensing/"); }

// The update manifest: asked first, and once more at the fallback after a failure.
inline QString primaryManifestUrl() { return QStringLiteral("https://update.example.com/vorintune3/updates.json"); }
inline QString fallbackManifestUrl() { return QStringLiteral("https://mirror.example.com/vorintune3/updates.json"); }

// An outside link as rich text: underlined blue.
inline QString linkHtml(const QString &url, const QString &text)
{
    return QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; color:#0000ff;\">%2</span></a>")
        .arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

// The Qt licence notice: notice is the translated text with %1 for the LGPL link and %2
// for the link to the Qt licensing page.
inline QString qtLicenceNotice(const QString &notice)
{
    return notice.arg(linkHtml(lgplUrl(), QStringLiteral("LGPLv3")), linkHtml(qtLicensingUrl(), qtLicensingUrl()));
}

} // namespace ProductInfo
