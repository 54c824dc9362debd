/*
 * Passes store changes on to one replaceable observer; the callback registered in the constructor
 * captures this, so the destructor removes it by its id.
 */
#include "vornkit/ai/ui/VornAIModelCatalogStoreSource.h"

VornAIModelCatalogStoreSource::VornAIModelCatalogStoreSource(VornAIModelCatalogStore& store,
                                                             VornAIModelCatalogStore::Publisher publisher)
    : m_store(store)
{
    if (publisher) {
        m_store.setPublisher(std::move(publisher));
    }
    m_observerId = m_store.addObserver([this](VornAIModelCatalogStore::Field) {
        std::function<void()> observer;
        {
            std::lock_guard lock(m_mutex);
            observer = m_observer;
        }
        // Called on a copy after the lock is released, so an observer may itself call setObserver
        // without deadlocking.
        if (observer) {
            observer();
        }
    });
}

VornAIModelCatalogStoreSource::~VornAIModelCatalogStoreSource()
{
    m_store.removeObserver(m_observerId);
}

void VornAIModelCatalogStoreSource::setObserver(std::function<void()> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}
