/*
 * Puts an Edit view inside a plain parent component and keeps both alive for the test. makeView()
 * uses the context a test has already prepared with make(), or creates one itself, so scene()
 * works only after either call and ui() only after makeView().
 */
#pragma once

// A live studio context with its engine off and an Edit screen over it, in a holder.
#include "LiveContextTestRig.h"
#include "support/MessagePump.h"
#include "support/PrivateXServer.h"
#include "ui/live/EditView.h"
#include "ui/live/EditViewParts.h"

namespace mireltest
{
class EditViewRig : public LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        i18n::applyTranslation (true);
    }

    void TearDown() override
    {
        // The view leaves before its parent, and the short loop run delivers messages still queued
        // before the base teardown.
        view.reset();
        holder.reset();
        runMessageLoopFor (20);
        LiveContextRig::TearDown();
    }

    mrlive::EditView& makeView (int width = 1280, int height = 720)
    {
        auto& live = context != nullptr ? *context : make();
        holder = std::make_unique<juce::Component>();
        holder->setSize (width, height);
        view = std::make_unique<mrlive::EditView> (live);
        holder->addAndMakeVisible (*view);
        view->setBounds (0, 0, width, height);
        runMessageLoopFor (10);
        return *view;
    }

    mrcam::SceneSettings& scene() { return context->activeSceneRef(); }
    mrlive::EditView::Ui& ui() { return view->parts(); }

    std::unique_ptr<juce::Component> holder;
    std::unique_ptr<mrlive::EditView> view;
};
} // namespace mireltest
