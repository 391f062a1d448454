#pragma once
// The pro image and the pro web browser.
//
// TVdProImage shows one picture (the settings' PictureSource, resolved against
// PictureSourcePath) with a drawn placeholder while it has none, fitted or stretched by the
// settings; it can take the picture's natural size (Properties.AutoSize), keeps the picture's
// aspect ratio along the side the script did not size, and centres itself in its parent while it
// was never placed. A source is loaded when it changes or vdSetImage asks again.
//
// TVDProWebBrowser hosts the framework's web browser: navigation, HTML text, files of the
// project folder, script evaluation, cache clearing and five load events. HTML given as text or
// read from a file is local content: the browser lets it reach neither files nor the network.

#include "Vd.ProComponents.h"

#include "FMX.Objects.h"
#include "FMX.WebBrowser.h"

class TVdProImage;

class TVdProImagePicture : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ GetSource WRITE SetSource)
    Q_PROPERTY(QString Url READ GetSource WRITE SetSource)

public:
    explicit TVdProImagePicture(TVdProImage *owner) : FOwner(owner) {}
    QString GetSource() const;
    void SetSource(const QString &source);

private:
    TVdProImage *FOwner;
};

class TVdProImageProperties : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TVdProImagePicture *Picture READ Picture)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)

public:
    explicit TVdProImageProperties(TVdProImage *owner);
    ~TVdProImageProperties() override;
    TVdProImagePicture *Picture() const { return FPicture; }
    bool GetAutoSize() const { return FAutoSize; }
    // Turning it on takes the picture's size at once.
    void SetAutoSize(bool value);

private:
    TVdProImage *FOwner;
    TVdProImagePicture *FPicture;
    bool FAutoSize = false;
};

class TVdProImage : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString PictureSourcePath READ GetPictureSourcePath WRITE SetPictureSourcePath)
    Q_PROPERTY(TVdProImageProperties *Properties READ Properties)
    Q_PROPERTY(float Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(float Height READ GetHeight WRITE SetHeight)

public:
    Q_INVOKABLE explicit TVdProImage(TComponent *owner = nullptr);
    ~TVdProImage() override;

    // Shows the source; the same source again is loaded anew (a changed file or picture).
    Q_INVOKABLE void vdSetImage(const QString &source);
    // Forgets which sides the script has set.
    Q_INVOKABLE void ResetSizeTracking();
    // A side written from outside counts as set by the script, even with its current value.
    void SetWidth(float width);
    void SetHeight(float height);

    QString GetPictureSourcePath() const { return FPictureSourcePath; }
    void SetPictureSourcePath(const QString &path) { FPictureSourcePath = path; }
    TVdProImageProperties *Properties();
    TImage *Image() const { return FImage; }
    TPath *PlaceholderMountain() const { return FMountain; }
    TCircle *PlaceholderSun() const { return FSun; }
    bool WidthSetByScript() const { return FWidthSet; }
    bool HeightSetByScript() const { return FHeightSet; }

    void ApplyNaturalSize();

protected:
    void ApplyVisuals() override;
    void Resize() override;

private:
    void UpdatePlaceholder();
    void KeepAspectRatio();
    void CenterInParent();
    bool BitmapEmpty() const;

    TImage *FImage = nullptr;
    QString FPictureSourcePath;
    TPath *FMountain = nullptr;
    TCircle *FSun = nullptr;
    TVdProImageProperties *FProperties = nullptr;
    QString FLoadedSource;
    bool FWidthSet = false;
    bool FHeightSet = false;
    bool FAutoSizing = false;
    QSizeF FTrackedSize{-1, -1};
};

class TVDProWebBrowser : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString URL READ GetURL WRITE SetURL)
    Q_PROPERTY(bool CanGoBack READ CanGoBack)
    Q_PROPERTY(bool CanGoForward READ CanGoForward)
    Q_PROPERTY(TNotifyEvent OnDidStartLoad MEMBER FOnDidStartLoad)
    Q_PROPERTY(TNotifyEvent OnDidFinishLoad MEMBER FOnDidFinishLoad)
    Q_PROPERTY(TNotifyEvent OnDidFailLoadWithError MEMBER FOnDidFailLoadWithError)
    Q_PROPERTY(TNotifyEvent OnBeforeNavigate MEMBER FOnBeforeNavigate)
    Q_PROPERTY(TNotifyEvent OnNavigateComplete MEMBER FOnNavigateComplete)

public:
    Q_INVOKABLE explicit TVDProWebBrowser(TComponent *owner = nullptr);

    Q_INVOKABLE void Navigate(const QString &url);
    Q_INVOKABLE void GoBack();
    Q_INVOKABLE void GoForward();
    Q_INVOKABLE void Reload();
    // Shows a file (a relative name from PagesFolder) as local content: decoded by its
    // byte-order mark, every character beyond ASCII as a character reference.
    Q_INVOKABLE void LoadFile(const QString &fileName);
    Q_INVOKABLE void ClearCache();
    Q_INVOKABLE void EvaluateJavaScript(const QString &script);
    Q_INVOKABLE void LoadHTML(const QString &html);

    QString GetURL() const { return FBrowser->GetURL(); }
    void SetURL(const QString &url) { FBrowser->SetURL(url); }
    bool CanGoBack() const { return FBrowser->CanGoBack(); }
    bool CanGoForward() const { return FBrowser->CanGoForward(); }
    TWebBrowser *Browser() const { return FBrowser; }
    // The folder LoadFile takes relative names from: the project's files folder unless set.
    QString PagesFolder() const;
    void SetPagesFolder(const QString &folder) { FPagesFolder = folder; }

    TNotifyEvent FOnDidStartLoad, FOnDidFinishLoad, FOnDidFailLoadWithError, FOnBeforeNavigate, FOnNavigateComplete;

private:
    void BrowserStarted(TObject *);
    void BrowserFinished(TObject *);
    void BrowserFailed(TObject *);
    void BrowserShouldStart(TObject *, const QString &);

    TWebBrowser *FBrowser = nullptr;
    QString FPagesFolder;
};
