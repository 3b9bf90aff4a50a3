#pragma once

#include <QLoggingCategory>

// One category per subsystem; the message itself carries the area tag ("[db] ...").
Q_DECLARE_LOGGING_CATEGORY(lcStartup)        // app start-up, sign-in and session
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)       // local database
Q_DECLARE_LOGGING_CATEGORY(lcSync)           // backend clients and offline sync
Q_DECLARE_LOGGING_CATEGORY(lcStories)        // story library and editor
Q_DECLARE_LOGGING_CATEGORY(lcPlay)           // lesson player and reading
Q_DECLARE_LOGGING_CATEGORY(lcActivities)     // flash, spelling and eye exercises
Q_DECLARE_LOGGING_CATEGORY(lcRewards)        // rewards ledger and service client
Q_DECLARE_LOGGING_CATEGORY(lcEvaluation)     // assessments
Q_DECLARE_LOGGING_CATEGORY(lcReportCards)    // report cards
Q_DECLARE_LOGGING_CATEGORY(lcStudentDashboard) // student dashboard and journey
Q_DECLARE_LOGGING_CATEGORY(lcArcadeData)     // arcade data model and Revez store
Q_DECLARE_LOGGING_CATEGORY(lcArcadePlatform) // arcade platform and launch levels
Q_DECLARE_LOGGING_CATEGORY(lcArcadeMissions) // missions and skill checks
Q_DECLARE_LOGGING_CATEGORY(lcMemory)         // memory match game
Q_DECLARE_LOGGING_CATEGORY(lcWordGames)      // word and rocket games
Q_DECLARE_LOGGING_CATEGORY(lcInstitution)    // centre dashboard and student records
Q_DECLARE_LOGGING_CATEGORY(lcRoster)         // centre roster and timetable
Q_DECLARE_LOGGING_CATEGORY(lcStudentSync)    // catch-up lessons and student cloud sync
Q_DECLARE_LOGGING_CATEGORY(lcReports)        // report management and lesson history
Q_DECLARE_LOGGING_CATEGORY(lcFamily)         // family API, child devices and registration
Q_DECLARE_LOGGING_CATEGORY(lcParentDashboard) // parent dashboard and family home
Q_DECLARE_LOGGING_CATEGORY(lcZori)           // family hub missions
Q_DECLARE_LOGGING_CATEGORY(lcTeamShop)       // team shop, calendar and child launch
Q_DECLARE_LOGGING_CATEGORY(lcLearning)       // learning insights and school records
Q_DECLARE_LOGGING_CATEGORY(lcHost)           // desktop host
Q_DECLARE_LOGGING_CATEGORY(lcSchedule)       // parent schedule, inbox and invoices
Q_DECLARE_LOGGING_CATEGORY(lcSupport)        // help assistant, support and onboarding
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)       // platform layers (storage, HTTP, channels)
