// The childminder's profile: her record, its working days, its load and its save.
export { PROFIL_DEFAUT, loadProfilComplet, saveProfilComplet, saveProfilPrenom, type DemarrerPar, type ProfilComplet } from './profil';
export {
  basculerDemiJournee,
  estTravaille,
  joursTravailles,
  loadJoursTravail,
  saveJoursTravail,
  type DemiJourneeTravail,
  type JoursTravail,
} from './joursTravail';
