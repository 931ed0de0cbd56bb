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
    static std::map<std::string, std::unique_ptr<SecretSchema>> schemas;
    const std::lock_guard<std::mutex> guard (lock);
    auto& schema = schemas[name.schema];
    if (schema == nullptr)
    {
        schema = std::make_unique<SecretSchema>();
        schema->name = name.schema;
        schema->flags = SECRET_SCHEMA_NONE;
        schema->attributes[0] = { "purpose", SECRET_SCHEMA_ATTRIBUTE_STRING };
        schema->attributes[1] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
    }
    return schema.get();
}

struct Attributes
{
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
    secret.reset();
    auto* s = service();
    if (s == nullptr)
        return SecretLookup::unavailable;

    // Without SECRET_SEARCH_UNLOCK: a locked item stays locked and no prompt is shown.
    GError* error = nullptr;
    const Attributes attributes (name);
    auto* items = secret_service_search_sync (s, schemaOf (name), attributes.table,
                                              (SecretSearchFlags) (SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    auto outcome = SecretLookup::missing;
    if (error != nullptr)
    {
        g_error_free (error);
        outcome = SecretLookup::unavailable;
    }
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

bool unlockDefaultCollection (const std::atomic<bool>& cancel)
{
    // A context of this thread's own runs the prompt's replies and signals.
    auto* context = g_main_context_new();
    g_main_context_push_thread_default (context);
    bool unlocked = false;
    if (auto* s = service())
    {
        GError* error = nullptr;
        auto* collection = secret_collection_for_alias_sync (s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        g_clear_error (&error);
        if (collection != nullptr && ! secret_collection_get_locked (collection))
            unlocked = true;
        else if (collection != nullptr)
        {
            struct Wait
            {
                bool done = false, unlocked = false;
            } wait;
            auto* cancellable = g_cancellable_new();
            GList objects { collection, nullptr, nullptr };
            secret_service_unlock (
                s, &objects, cancellable,
                [] (GObject* source, GAsyncResult* result, gpointer data) {
                    auto& w = *static_cast<Wait*> (data);
                    GError* e = nullptr;
                    GList* done = nullptr;
                    w.unlocked = secret_service_unlock_finish (SECRET_SERVICE (source), result, &done, &e) > 0;
                    g_clear_error (&e);
                    g_list_free_full (done, g_object_unref);
                    w.done = true;
                },
                &wait);
            while (! wait.done)
            {
                if (g_main_context_iteration (context, FALSE))
                    continue;
                // Only with nothing left to dispatch: a reply already queued is taken as it is.
                if (cancel.load() && ! g_cancellable_is_cancelled (cancellable))
                    g_cancellable_cancel (cancellable);
                else
                    juce::Thread::sleep (10);
            }
            unlocked = wait.unlocked;
            g_object_unref (cancellable);
        }
        if (collection != nullptr)
            g_object_unref (collection);
        g_object_unref (s);
    }
    g_main_context_pop_thread_default (context);
    g_main_context_unref (context);
    return unlocked;
}

void disconnectSecretService()
{
    secret_service_disconnect();
    // Signals queued for the default main context, which nothing here runs, hold the old bus
    // connection; dispatch them so that the next call connects to the bus named then.
    while (g_main_context_iteration (nullptr, FALSE))
    {
    }
}
} // namespace mirel::platform
