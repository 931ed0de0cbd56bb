/*
 * Looks up and stores secrets through libsecret and, on request, unlocks the default collection
 * over D-Bus. Lookup and storing show no prompt: they work with what is already unlocked and
 * report a locked store as unavailable or not stored. Only unlockDefaultCollection may bring up
 * the service's prompt, and it blocks its thread until that is answered or cancelled. After an
 * unlock it drops the cached service connection, so that the next lookup or store sees the new
 * lock state. The GLib objects obtained here are references that each function releases itself.
 */
#include "platform/SecretStore.h"

#include <libsecret/secret.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace mirel::platform
{
namespace
{
const SecretSchema* schemaOf (const SecretName& name)
{
    // One schema per name text; the names are fixed texts of the program.
    static std::mutex lock;
    // The schemas stay for the life of the program, and the unique_ptr keeps each one at a fixed
    // address while the map grows, so the returned pointer remains valid after the lock is
    // released.
    static std::map<std::string, std::unique_ptr<SecretSchema>> schemas;
    const std::lock_guard<std::mutex> guard (lock);
    auto& schema = schemas[name.schema];
    if (schema == nullptr)
    {
        schema = std::make_unique<SecretSchema>();
        // Only the pointer is stored, so the text behind name.schema must outlive the program's
        // use of the schema.
        schema->name = name.schema;
        // Without a flag that says otherwise, searches match the schema's name too, so items
        // stored under one name are not found under another.
        schema->flags = SECRET_SCHEMA_NONE;
        schema->attributes[0] = { "purpose", SECRET_SCHEMA_ATTRIBUTE_STRING };
        // An attribute with a null name ends the list.
        schema->attributes[1] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
    }
    return schema.get();
}

struct Attributes
{
    // The table has no free functions and borrows its key and value, so the SecretName's purpose
    // text must outlive this object.
    GHashTable* table = g_hash_table_new (g_str_hash, g_str_equal);
    explicit Attributes (const SecretName& name) { g_hash_table_insert (table, (gpointer) "purpose", (gpointer) name.purpose); }
    ~Attributes() { g_hash_table_unref (table); }
};

// The service without loading anything; null when there is none on the session bus.
SecretService* service()
{
    GError* error = nullptr;
    auto* s = secret_service_get_sync (SECRET_SERVICE_NONE, nullptr, &error);
    if (error != nullptr)
        g_error_free (error);
    return s;
}

// The default collection when it is there and unlocked; null otherwise.
SecretCollection* unlockedDefaultCollection (SecretService* s)
{
    GError* error = nullptr;
    auto* collection = secret_collection_for_alias_sync (s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error != nullptr)
        g_error_free (error);
    if (collection != nullptr && secret_collection_get_locked (collection))
    {
        g_object_unref (collection);
        return nullptr;
    }
    return collection;
}
} // namespace

SecretLookup lookUpSecret (const SecretName& name, juce::MemoryBlock& secret)
{
    // Cleared first, so the caller's block holds data only when the result is found.
    secret.reset();
    auto* s = service();
    if (s == nullptr)
        return SecretLookup::unavailable;

    // Without SECRET_SEARCH_UNLOCK: a locked item stays locked and no prompt is shown.
    GError* error = nullptr;
    const Attributes attributes (name);
    // SECRET_SEARCH_ALL asks for every match, so that a locked first item does not hide a readable
    // one behind it.
    auto* items = secret_service_search_sync (s, schemaOf (name), attributes.table,
                                              (SecretSearchFlags) (SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    auto outcome = SecretLookup::missing;
    if (error != nullptr)
    {
        g_error_free (error);
        outcome = SecretLookup::unavailable;
    }
    // Stops at the first readable, non-empty secret. A locked item followed by a readable one
    // gives unavailable and then found; if every match is locked or empty the result stays
    // unavailable, which tells the caller that an item exists and should not be taken as missing.
    for (auto* entry = items; entry != nullptr && outcome != SecretLookup::found; entry = entry->next)
    {
        auto* item = static_cast<SecretItem*> (entry->data);
        auto* value = secret_item_get_locked (item) ? nullptr : secret_item_get_secret (item);
        gsize length = 0;
        const auto* bytes = value != nullptr ? secret_value_get (value, &length) : nullptr;
        if (bytes != nullptr && length > 0)
        {
            secret.append (bytes, length);
            outcome = SecretLookup::found;
        }
        else
            outcome = SecretLookup::unavailable;
        if (value != nullptr)
            secret_value_unref (value);
    }
    g_list_free_full (items, g_object_unref);

    if (outcome == SecretLookup::missing)
    {
        // "missing" only where a new item could go
        auto* collection = unlockedDefaultCollection (s);
        if (collection == nullptr)
            outcome = SecretLookup::unavailable;
        else
            g_object_unref (collection);
    }
    g_object_unref (s);
    return outcome;
}

bool storeSecret (const SecretName& name, const juce::MemoryBlock& secret, const char* contentType)
{
    auto* s = service();
    if (s == nullptr)
        return false;
    auto* collection = unlockedDefaultCollection (s);
    bool stored = false;
    if (collection != nullptr)
    {
        const Attributes attributes (name);
        auto* value = secret_value_new (static_cast<const gchar*> (secret.getData()), (gssize) secret.getSize(),
                                        contentType);
        GError* error = nullptr;
        // SECRET_ITEM_CREATE_NONE adds an item without replacing one that has the same attributes,
        // so store only after lookUpSecret has said missing; otherwise several items match the
        // same name.
        auto* item = secret_item_create_sync (collection, schemaOf (name), attributes.table, name.label, value,
                                              SECRET_ITEM_CREATE_NONE, nullptr, &error);
        if (error != nullptr)
            g_error_free (error);
        stored = item != nullptr;
        if (item != nullptr)
            g_object_unref (item);
        secret_value_unref (value);
        g_object_unref (collection);
    }
    g_object_unref (s);
    return stored;
}

namespace
{
// Shows the service's prompt and waits for its Completed signal, or dismisses it when cancel is
// set; true when it was answered with an unlock. The signal is delivered to `context`.
bool runPrompt (GDBusConnection* bus, const char* serviceName, const char* promptPath, GMainContext* context,
                const std::atomic<bool>& cancel)
{
    struct Wait
    {
        bool done = false, unlocked = false;
    } wait;
    // Subscribes before Prompt is called, so that a quick Completed signal is not lost. The
    // handler writes to `wait` on this stack frame, so the subscription must end before the
    // function returns.
    const auto subscription = g_dbus_connection_signal_subscribe (
        bus, serviceName, "org.freedesktop.Secret.Prompt", "Completed", promptPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [] (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data) {
            auto& w = *static_cast<Wait*> (data);
            // Starts as dismissed, so a signal with an unexpected payload ends the wait without
            // counting as an unlock.
            gboolean dismissed = TRUE;
            if (g_variant_is_of_type (parameters, G_VARIANT_TYPE ("(bv)")))
                g_variant_get (parameters, "(bv)", &dismissed, nullptr);
            w.unlocked = ! dismissed;
            w.done = true;
        },
        &wait, nullptr);
    const auto call = [&] (const char* method, GVariant* arguments) {
        GError* error = nullptr;
        auto* reply = g_dbus_connection_call_sync (bus, serviceName, promptPath, "org.freedesktop.Secret.Prompt", method, arguments,
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        g_clear_error (&error);
        if (reply != nullptr)
            g_variant_unref (reply);
        return reply != nullptr;
    };
    if (call ("Prompt", g_variant_new ("(s)", "")))
        while (! wait.done)
        {
            // Iterates without blocking so that cancel is checked about every 10 ms. Queued events
            // go first, so a Completed signal that has already arrived wins over a cancel.
            if (g_main_context_iteration (context, FALSE))
                continue;
            if (cancel.load())
            {
                call ("Dismiss", nullptr);
                break;
            }
            juce::Thread::sleep (10);
        }
    g_dbus_connection_signal_unsubscribe (bus, subscription);
    while (g_main_context_iteration (context, FALSE))
    {
    }
    return wait.done && wait.unlocked;
}
} // namespace

bool unlockDefaultCollection (const std::atomic<bool>& cancel)
{
    // The Secret Service's own Unlock call; a context of this thread's own gets the prompt's signal.
    auto* context = g_main_context_new();
    // GDBus delivers a signal to the context that was the thread's default when it was subscribed,
    // so this push must come before runPrompt.
    g_main_context_push_thread_default (context);
    bool unlocked = false;
    if (auto* s = service())
    {
        GError* error = nullptr;
        // Unlike unlockedDefaultCollection, this accepts a locked collection, since that is the
        // one to unlock.
        auto* collection = secret_collection_for_alias_sync (s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        g_clear_error (&error);
        if (collection != nullptr)
        {
            auto* bus = g_dbus_proxy_get_connection (G_DBUS_PROXY (s));
            const auto* serviceName = g_dbus_proxy_get_name (G_DBUS_PROXY (s));
            const gchar* paths[] = { g_dbus_proxy_get_object_path (G_DBUS_PROXY (collection)), nullptr };
            auto* reply = g_dbus_connection_call_sync (bus, serviceName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                                       "Unlock", g_variant_new ("(^ao)", paths), G_VARIANT_TYPE ("(aoo)"),
                                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            g_clear_error (&error);
            if (reply != nullptr)
            {
                GVariant* done = nullptr;
                const gchar* prompt = nullptr;
                // The list of unlocked paths is a new reference and is released below, but prompt
                // points into reply, so runPrompt has to finish before reply is released.
                g_variant_get (reply, "(@ao&o)", &done, &prompt);
                // A collection that needs no prompt is already in this list. Otherwise the list is
                // empty and prompt names the object to show, with "/" meaning there is none.
                unlocked = g_variant_n_children (done) > 0;
                if (! unlocked && prompt != nullptr && std::string (prompt) != "/")
                    unlocked = runPrompt (bus, serviceName, prompt, context, cancel);
                g_variant_unref (done);
                g_variant_unref (reply);
            }
            g_object_unref (collection);
        }
        g_object_unref (s);
    }
    g_main_context_pop_thread_default (context);
    g_main_context_unref (context);
    // The cached proxies still hold the old lock state: the next call connects afresh.
    if (unlocked)
        disconnectSecretService();
    return unlocked;
}

void disconnectSecretService()
{
    // Drops libsecret's cached service proxy; service() then builds a new one on its next call.
    secret_service_disconnect();
    // Signals queued for the default main context, which nothing here runs, hold the old bus
    // connection; dispatch them so that the next call connects to the bus named then.
    while (g_main_context_iteration (nullptr, FALSE))
    {
    }
}
} // namespace mirel::platform
