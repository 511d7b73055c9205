#pragma once
// Long operations of the editor (open a video with its motion path, load, save), each started
// once and reporting its outcome exactly once through its completion callback.
#include "editor/editor_controller.h"

#include <QString>
#include <QVariant>

#include <functional>

class ITimeConsumingOperation : public IEditorControllerListener
{
public:
    virtual void start() = 0;
};

class BaseLoader : public ITimeConsumingOperation
{
public:
    using Completion = std::function<void(bool success)>;

    BaseLoader(const QVariant& source, const std::vector<int>& trackTypes,
               EditorController& controller, Completion completion);
    ~BaseLoader() override;
    BaseLoader(const BaseLoader&) = delete;
    BaseLoader& operator=(const BaseLoader&) = delete;

    bool hasReported() const { return m_reported; }

protected:
    // Calls the callback the first time only; later outcomes are ignored.
    void report(bool success);
    // A new motion path of player length / sampling interval samples with the track types.
    void createMatchingMotionPath();

    QVariant m_source;
    std::vector<int> m_trackTypes;
    EditorController& m_controller;

private:
    Completion m_completion;
    bool m_reported = false;
};

class TrackStorageLoader : public BaseLoader
{
public:
    using BaseLoader::BaseLoader;
    void start() override;
    void onTrackStorageLoaded(bool success) override;
};

class TrackStorageLoaderMotionOnly : public BaseLoader
{
public:
    using BaseLoader::BaseLoader;
    void start() override;
    void onTrackStorageLoaded(bool success) override;
    void onVideoLoaded(bool success) override;

private:
    bool m_openingPlayer = false;
};

class TrackStorageSaver : public BaseLoader
{
public:
    using BaseLoader::BaseLoader;
    void start() override;
    void onTrackStorageWritten(bool success) override;
};

class VideoLoader : public BaseLoader
{
public:
    using BaseLoader::BaseLoader;
    void start() override;
    void onVideoLoaded(bool success) override;
    void onTrackStorageLoaded(bool success) override;

private:
    void loadMotionPath();

    QString m_extension = QStringLiteral("sph");
    bool m_loadingVideo = false;
    bool m_loadingMotionPath = false;
};
