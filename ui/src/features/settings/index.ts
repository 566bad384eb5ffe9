export { PrerequisiteChecker } from "./prerequisite-check";
export { blocking_problems, problem_text, problems_text, login_problem_text, type Problem, type Fix } from "./prerequisites";
export { check_repo, expand_home, init_repo, init_error_text, type RepoCheck } from "./repo-check";
export { PrerequisitesNotice } from "./notice/PrerequisitesNotice";
export { ConfigSheet, type ConfigSheetProps } from "./config/ConfigSheet";
export { cards_per_column, config_display_path } from "./config/sheet-inputs";
export { repo_name_from } from "./config/repo-list";
export { count_project_files, type DeleteCounts } from "./delete/count-project-files";
export { check_card_work, end_card_runs, remove_card_work, remove_project_folder } from "./delete/remove-project";
