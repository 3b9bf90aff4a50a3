/*
 * Stores the base path that the client is made with.
 */
#include "features/family/family_repository.h"

FamilyRepository::FamilyRepository(QString basePath) : m_basePath(std::move(basePath)) {}
