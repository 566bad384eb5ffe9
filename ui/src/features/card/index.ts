/** The card pane: the selected card's head, its tabs and its session. */
export { CardPane, type CardPaneProps } from "./CardPane";
export { CardPaneController, type CardPaneState, type ShownWindow } from "./card-pane-controller";
export { pane_alone, type CardPaneParts, type CardPaneOperations, type EditorPart, type FilesPart, type MenuPart, type ActionsPart } from "./pane-parts";
export { default_tab, type PaneTab } from "./pane-tabs";
export { is_archivable, settle_stamp } from "./pane-head";
